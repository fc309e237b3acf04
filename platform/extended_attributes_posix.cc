#include "platform/extended_attributes_posix.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace zp::platform {
namespace {

// The names of the extended attributes of `path` (when `fd` < 0) or of
// `fd`, each ending in a NUL; false when they cannot be listed. A file
// system without extended attributes has none.
bool ListExtendedAttributes(const std::string& path, int fd, std::string& names) {
  auto list = [&](char* buffer, std::size_t size) {
    return fd < 0 ? ::listxattr(path.c_str(), buffer, size) : ::flistxattr(fd, buffer, size);
  };
  for (int attempt = 0; attempt < 5; ++attempt) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) {
      names.clear();
      return errno == ENOTSUP;
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = list(names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: they grew in between
  }
  return false;
}

}  // namespace

bool CopyExtendedAttributes(const std::string& from, int to) {
  std::string names, own;
  if (!ListExtendedAttributes(from, -1, names) || !ListExtendedAttributes({}, to, own)) {
    return false;
  }
  // Both lists are names, each followed by a NUL.
  auto listed = [&](std::string_view name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
      if (name == names.c_str() + at) return true;
    }
    return false;
  };
  for (std::size_t at = 0; at < own.size(); at += std::strlen(own.c_str() + at) + 1) {
    const char* name = own.c_str() + at;
    if (!listed(name) && ::fremovexattr(to, name) != 0 && errno != ENODATA) return false;
  }
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    length = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (length < 0) return false;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace zp::platform
