// type_info's destructor and virtual table. The compiler's type descriptors
// (for typeid, dynamic_cast and exceptions) point at the table
// ??_7type_info@@6B@, which Visual C++'s static runtime defines and the
// runtime DLLs do not export.
#include <typeinfo>

type_info::~type_info() noexcept {}

namespace {

// The table's one slot, the scalar deleting destructor: `flags` bit 0 says
// whether to free the object too.
void* __thiscall DeleteTypeInfo(type_info* self, unsigned flags) {
    self->type_info::~type_info();
    if ((flags & 1) != 0) ::operator delete(self);
    return self;
}

}  // namespace

// Named ??_7type_info@@6B@ by Startup.cpp, which every module links.
extern "C" const void* const uidata_type_info_vftable[] = {reinterpret_cast<const void*>(&DeleteTypeInfo)};
