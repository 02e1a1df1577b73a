// Referred to by every object that uses floating point (Visual C++'s runtime
// once linked its floating-point support by it); only its presence counts.
extern "C" int _fltused = 0x9875;
