// Placeholder so the library has a translation unit until the engine lands.
namespace velmora { int engine_placeholder = 0; }
