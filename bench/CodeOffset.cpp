// Linked into the bench binary and into each shared library whose code the
// bench measures (norvane_base, the shared-map floor, the bench's plug-in
// module), this object's code is UIDATA_BENCH_CODE_OFFSET bytes of padding and
// nothing else. Its section, ".text.hot.*", is one that the linker places
// before every ordinary ".text" section wherever the object comes on the
// command line, so all the code after it lies that many bytes further on
// against the cache lines. With a multiple of 16 every function keeps its
// alignment and moves by exactly that much (scripts/bench.sh).

#define UIDATA_BENCH_TEXT(x) #x
#define UIDATA_BENCH_STRING(x) UIDATA_BENCH_TEXT(x)

#if UIDATA_BENCH_CODE_OFFSET > 0
asm(".section .text.hot.uidata_bench_code_offset,\"ax\",@progbits\n\t.skip " UIDATA_BENCH_STRING(
    UIDATA_BENCH_CODE_OFFSET) ", 0x90\n\t.previous\n");
#endif
