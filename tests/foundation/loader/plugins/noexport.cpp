// A library that loads but does not export f_create_obj.

extern "C" __attribute__((visibility("default"))) int test_noexport_version() { return 1; }
