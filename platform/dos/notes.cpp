// The record of the host boundary's facts (boundary.h, notes.h) and the reports registered
// for them.
#include "notes.h"

#include "codepage.h"

namespace dos {
namespace {

// One record for the whole process: the note functions write into it and boundary_notes() hands
// out a reference to it, so a caller holding that reference sees later notes too. A fact held in
// plain fields keeps just its latest occurrence, while missing files and name clashes collect in
// lists.
BoundaryNotes notes;
BoundaryReports reports;

}  // namespace

const BoundaryNotes& boundary_notes() { return notes; }

// Replaces the whole set, so a report left out of `given` is gone even if an earlier call supplied
// it.
void set_boundary_reports(const BoundaryReports& given) { reports = given; }

const BoundaryReports& boundary_reports() { return reports; }

void note_directory_too_long(const std::string& dos_path, std::size_t limit)
{
    notes.too_long_path = dos_path;
    notes.too_long_limit = limit;
}

void note_directory_outside(const std::string& host_path) { notes.outside = host_path; }

void note_missing_file(int drive, const std::string& dos_path, const std::string& host_path)
{
    // Drive 3 gives 'A' + 2, so the name begins with "C:".
    const std::string name = std::string(1, char('A' + drive - 1)) + ":" + dos_path;
    // A repeat, compared ignoring case, keeps the entry's first spelling and place and takes the
    // newest host path.
    for (MissingFile& file : notes.missing)
        if (codepage::same_ignoring_case(file.dos_name, name)) {
            file.host_path = host_path;
            return;
        }
    notes.missing.push_back({name, host_path});
}

void note_refused_link(const std::string& dos_name, LinkRefusal why, const std::string& hop,
                       const std::string& folder)
{
    notes.refused_name = dos_name;
    notes.refused_why = why;
    notes.refused_hop = hop;
    notes.refused_folder = folder;
}

void note_foreign_content(const std::string& host_path) { notes.foreign = host_path; }

void note_name_clash(const std::string& dos_directory, const std::string& name,
                     const std::vector<DosName>& names)
{
    NameClash clash;
    clash.dos_name = dos_directory;
    // A root such as "D:\" already ends in a backslash; "D:\share" gets one, so "A.TXT" is
    // recorded as "D:\share\A.TXT".
    if (clash.dos_name.empty() || clash.dos_name.back() != '\\')
        clash.dos_name += '\\';
    clash.dos_name += name;
    for (const DosName& n : names)
        clash.entries.push_back({n.text, n.alias});
    // Equal means the same spelling, case included, and the same entries in the same order.
    auto same = [&](const NameClash& kept) {
        if (kept.dos_name != clash.dos_name || kept.entries.size() != clash.entries.size())
            return false;
        for (std::size_t i = 0; i < kept.entries.size(); ++i)
            if (kept.entries[i].text != clash.entries[i].text ||
                kept.entries[i].alias != clash.entries[i].alias)
                return false;
        return true;
    };
    for (const NameClash& kept : notes.clashes)
        if (same(kept))
            return;
    // Once the list is full further clashes are dropped, so it holds the earliest ones.
    if (notes.clashes.size() < BoundaryNotes::clashes_kept)
        notes.clashes.push_back(std::move(clash));
}

void note_directory_too_deep(const std::string& dos_path, std::size_t limit,
                             const std::string& host_path)
{
    notes.too_deep_path = dos_path;
    notes.too_deep_limit = limit;
    notes.too_deep_host = host_path;
}

void note_started_above(const std::string& deep, std::size_t limit, const std::string& above)
{
    notes.deep_start = deep;
    notes.deep_limit = limit;
    notes.started_above = above;
}

}  // namespace dos
