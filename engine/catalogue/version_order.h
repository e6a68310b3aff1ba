#pragma once

// The catalogue's one definition of "the newest version of a file": the
// greatest modification text (compared as SQLite compares values, so text
// byte by byte), and of two with the same text the later recorded. The
// version list orders by it. The run's sorting and its preload compare with
// the current version instead (below).

#include <string>
#include <string_view>

namespace kestrova::schema {

// An ORDER BY term listing the versions of table alias `versions` newest
// first.
inline std::string newest_version_first(std::string_view versions) {
    const std::string alias(versions);
    return alias + ".modified_date DESC, " + alias + ".id DESC";
}

// An ORDER BY term that puts first the version a run compares a scanned file
// with: the current one, which is the one recorded last for its source folder
// (else, in a catalogue without the mark, the last recorded). Not the newest
// by modification: a file whose time went back (an older file put in its
// place, an earlier version restored over it) was then copied again at every
// run, and a later return to the newer version's size and time counted as
// unchanged while the current version held other bytes.
inline std::string compared_version_first(std::string_view versions) {
    const std::string alias(versions);
    return alias + ".is_current DESC, " + alias + ".id DESC";
}

}  // namespace kestrova::schema
