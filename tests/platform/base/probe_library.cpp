// Exported with C linkage so symbol finds it by plain name.
extern "C" int probe_answer() { return 42; }
