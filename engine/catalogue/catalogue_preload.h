#pragma once

// What a run needs to know from the catalogue before it sorts the scanned
// files: the last completed session, the files known for the source and
// the current version of each. It only reads, so the run fetches it on a
// second thread, with a connection of that thread's own, while the source
// is being scanned.
//
// A source may hold millions of files, so they are kept compactly: paths
// and modification texts back to back in shared blocks, one fixed-size
// record per file.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/catalogue/database_records.h"
#include "engine/scan/chunked_vector.h"
#include "engine/scan/packed_texts.h"

namespace kestrova {

// A version's size and modification time as a run compares them, viewing
// storage of its holder.
struct VersionStampView {
    std::int64_t file_size_bytes = 0;
    std::string_view modified_date;
    std::optional<std::int64_t> modified_ns = std::nullopt;
    std::int64_t version_id = 0;

    static VersionStampView of(const VersionStamp& version) {
        return {version.file_size_bytes, version.modified_date, version.modified_ns,
                version.version_id};
    }
    VersionStamp stamp() const {
        return {file_size_bytes, std::string(modified_date), modified_ns, version_id};
    }
};

// The files a source folder knew before, each with its file id and the
// current version of that source folder, if it has one.
class KnownFiles {
public:
    void add(std::int64_t file_id, std::string_view relative_path) {
        check_length(relative_path);
        Record record;
        record.file_id = file_id;
        record.path = texts_.add(relative_path);
        record.path_length = static_cast<std::uint32_t>(relative_path.size());
        records_.push_back(record);
    }
    // Gives the file at `index` its current version.
    void set_current(std::size_t index, const VersionStampView& version) {
        check_length(version.modified_date);
        Record& record = records_[index];
        record.has_current = true;
        record.size = version.file_size_bytes;
        record.version_id = version.version_id;
        record.has_modified_ns = version.modified_ns.has_value();
        record.modified_ns = version.modified_ns.value_or(0);
        record.modified = texts_.add(version.modified_date);
        record.modified_length = static_cast<std::uint32_t>(version.modified_date.size());
    }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    std::int64_t file_id(std::size_t index) const { return records_[index].file_id; }
    std::string_view path(std::size_t index) const {
        const Record& record = records_[index];
        return texts_.at(record.path, record.path_length);
    }
    std::optional<VersionStampView> current(std::size_t index) const {
        const Record& record = records_[index];
        if (!record.has_current) {
            return std::nullopt;
        }
        return VersionStampView{
            record.size, texts_.at(record.modified, record.modified_length),
            record.has_modified_ns ? std::optional<std::int64_t>(record.modified_ns) : std::nullopt,
            record.version_id};
    }

private:
    static void check_length(std::string_view text) {
        if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("text too long for the preload");
        }
    }

    struct Record {
        std::int64_t file_id = 0;
        std::int64_t size = 0;
        std::int64_t version_id = 0;
        std::int64_t modified_ns = 0;
        PackedTexts::Place path;
        PackedTexts::Place modified;
        std::uint32_t path_length = 0;
        std::uint32_t modified_length = 0;
        bool has_current = false;
        bool has_modified_ns = false;
    };

    PackedTexts texts_;
    ChunkedVector<Record> records_;
};

struct CataloguePreload {
    std::optional<BackupSession> last_successful;
    // The source's files not marked deleted, when there is a last session,
    // in ascending order of file id (the files get_all_files(false, source)
    // lists), each with its current version of this source folder, which a
    // scanned file is compared with (versions of other source folders that
    // share the path never count).
    KnownFiles previous_files;
    // False when the catalogue holds no file at all (a first backup):
    // every scanned file is then new without asking.
    bool catalogue_has_files = true;
};

}  // namespace kestrova
