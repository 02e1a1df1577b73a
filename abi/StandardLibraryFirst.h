// Read first (-include) by the surface's packed compilation on GCC and
// clang: the standard library's headers at their natural layout, as if no
// packing were set. GCC's -fpack-struct applies to every structure, and
// libstdc++'s headers, unlike Microsoft's, do not fix their own packing (GCC
// says the flag makes code binary-incompatible with code built without it),
// so a consumer's -fpack-struct breaks the standard library before it reaches
// our headers. What the packed record checks is that our headers fix theirs.
#pragma pack(push, 16)
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#pragma pack(pop)
