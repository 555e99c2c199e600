// The same host as C++.
#include "header_beside_macros.c"
