/*
 * Ties each object to a shared cell that tells weak handles whether it still exists, and derives
 * readable type names for logs.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

Object::Object() : cell_(std::make_shared<ObjectCell>()) {
    cell_->object = this;
}

Object::~Object() {
    // Handles may keep the cell after this, and they then read as empty.
    cell_->object = nullptr;
    cell_->destroyRequested = true;
}

std::string Object::TypeName() const {
    return ShortTypeName(typeid(*this));
}

std::string Object::ToString() const {
    return name_ + " (" + TypeName() + ")";
}

std::string ShortTypeName(const std::type_info& info) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string full = status == 0 && demangled ? demangled : info.name();
    // The demangler allocates with malloc, hence free; on failure the pointer is null, which free
    // accepts.
    std::free(demangled);
    auto pos = full.rfind("::");
    // "engine::Scene" becomes "Scene".
    return pos == std::string::npos ? full : full.substr(pos + 2);
}

}  // namespace engine
