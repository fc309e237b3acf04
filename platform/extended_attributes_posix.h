// Extended attributes on POSIX, for the file replacement: a new file made
// to carry exactly the extended attributes (and with them the access ACL and
// security labels) of the file it replaces.
#pragma once

#include <string>

namespace zp::platform {

// Gives the open file exactly the extended attributes of `from` (user
// attributes, the access ACL as system.posix_acl_access, security labels),
// also removing what it got from the folder (an ACL from a default ACL) that
// `from` does not have. False when one of them could not be read or set.
// After a failure `to` may hold part of them.
bool CopyExtendedAttributes(const std::string& from, int to);

}  // namespace zp::platform
