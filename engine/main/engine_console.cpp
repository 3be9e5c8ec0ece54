// Console build of the conversion engine: hands its arguments to EngineMain.
int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    return 1;
}
