// The plug-in's C interface, as the host calls it. This is the one header
// that knows how each compiler marks an export and a calling convention.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// Exported by name and ordinal through zone_pricer.def. Kept whole under
// link-time optimisation, which would otherwise leave the .def names
// pointing nowhere.
#define ZP_EXPORT __attribute__((used, externally_visible))
#define ZP_STDCALL __stdcall
#else
#define ZP_EXPORT __attribute__((visibility("default")))
#define ZP_STDCALL
#endif

extern "C" {

// Prices one call. `Call` points at the host's call record (see
// call_record.h); only its cost field, bytes 69 to 76, is written, always,
// with 0 when the tariff does not price the call. `ZoneMark` points at the
// host's price of the call's zone and is only read. Null pointers are
// ignored. Returns 0. Safe to call from several threads at once, also while
// Init or SetParams replaces the tariff: each call is priced against one
// whole tariff.
ZP_EXPORT std::int32_t ZP_STDCALL CalcPrice(void* Call, const double* ZoneMark);

// Shows the parameters dialog and, on OK, puts the edited values in force
// and saves them to the settings file. Returns 0 when the operator confirmed
// and the save succeeded, or cancelled; 1 when no dialog could be shown
// (nothing changed); 2 when the save failed (the operator has been shown
// "Unable to write to <path>"; the confirmed values are in force in memory;
// errno on Linux, GetLastError() on Windows, then holds the cause).
ZP_EXPORT std::int32_t ZP_STDCALL SetParams(std::int32_t Reserved);

// Remembers `Folder` + delimiter + "ZonePricer.ini" as the settings file and
// loads the tariff from it; missing or unreadable settings become their
// defaults. A null `Folder` counts as empty. Returns 0.
ZP_EXPORT std::int32_t ZP_STDCALL Init(const char* Folder, std::int32_t Reserved);

}  // extern "C"
