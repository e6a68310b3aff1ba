#pragma once

// The catalogue's one definition of "the newest version of a file": the
// greatest modification text (compared as SQLite compares values, so text
// byte by byte), and of two with the same text the later recorded. The
// version list, the run's sorting and its preload all order by it.

#include <string>
#include <string_view>

namespace kestrova::schema {

// An ORDER BY term listing the versions of table alias `versions` newest
// first.
inline std::string newest_version_first(std::string_view versions) {
    const std::string alias(versions);
    return alias + ".modified_date DESC, " + alias + ".id DESC";
}

}  // namespace kestrova::schema
