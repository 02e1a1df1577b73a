// Calls a C runtime function by its POSIX name as code compiled with Visual
// C++'s own headers does: they declare the name as a function, which
// oldnames.lib maps to ucrtbase's _strdup (Wine's headers make it an inline
// wrapper instead). Nothing here includes a header that declares it.
extern "C" char* __cdecl strdup(const char* text);

char* CopyByTheOldName(const char* text) {
    return strdup(text);
}
