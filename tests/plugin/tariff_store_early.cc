// A static initialiser in a translation unit of its own, run before every
// ordinary one (init_priority), that uses the store defined in
// tariff_store_test.cc: as a host's own start-up code, or the plug-in's, may
// price a call before the constructors of the plug-in's objects have run.
#include <cstring>

#include "plugin/tariff_store.h"

namespace zp {

extern TariffStore g_store_used_before_construction;  // tariff_store_test.cc
extern bool g_store_was_zero_before_construction;
extern const unsigned char kEarlyFill = 0x5A;

namespace {

struct EarlyUser {
  EarlyUser() {
    const TTariffParams params = g_store_used_before_construction.Read();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&params);
    bool zero = true;
    for (std::size_t i = 0; i < sizeof params; ++i) zero = zero && bytes[i] == 0;
    g_store_was_zero_before_construction = zero;
    // What is published now must still be there when main runs: a
    // constructor run later would wipe it.
    TTariffParams filled;
    std::memset(&filled, kEarlyFill, sizeof filled);
    g_store_used_before_construction.Publish(filled);
  }
};

__attribute__((init_priority(101))) EarlyUser early_user;

}  // namespace
}  // namespace zp
