// A library with what the engine must not have: a counter at namespace scope. The state check
// must refuse it.
namespace velmora_fixture {

int g_calls = 0;

int CountCall() { return ++g_calls; }

}  // namespace velmora_fixture
