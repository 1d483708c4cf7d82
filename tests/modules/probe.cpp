// Built inside one module with one header of another: whether it compiles is the test.
#include PROBE_HEADER
