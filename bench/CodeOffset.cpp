// Linked first into the bench binary, this object's code is
// UIDATA_BENCH_CODE_OFFSET bytes of padding and nothing else, so that all
// code linked after it, the framework's included, lies that many bytes
// further on against the cache lines. With a multiple of 16 every function
// keeps its alignment and moves by exactly that much (scripts/bench.sh).

#define UIDATA_BENCH_TEXT(x) #x
#define UIDATA_BENCH_STRING(x) UIDATA_BENCH_TEXT(x)

#if UIDATA_BENCH_CODE_OFFSET > 0
asm(".text\n\t.skip " UIDATA_BENCH_STRING(UIDATA_BENCH_CODE_OFFSET) ", 0x90\n");
#endif
