#include "engine/amortization/amort_line_notes.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace kelro {

namespace {

bool Money(double v) { return v != 0; }

// A line by its number and date, as one key.
uint64_t KeyOf(const TFlexAmortRow& line)
{
    return (static_cast<uint64_t>(static_cast<uint16_t>(line.TransNo)) << 32) |
           static_cast<uint32_t>(line.TransDate);
}

} // namespace

std::vector<std::string> NotesOf(const TFlexAmortRow& line)
{
    std::vector<std::string> notes;
    auto note = [&](bool held, const char* what) {
        if (held)
            notes.emplace_back(what);
    };
    note(!line.Comment.empty(), "comment");
    note(!line.ClientRef.empty(), "client reference");
    note(!line.UserID.empty(), "user");
    note(Money(line.Escrow), "escrow");
    note(Money(line.EscrowBal), "escrow balance");
    note(Money(line.LatePenal) || line.CalcLatePn, "late penalty");
    note(Money(line.PenBal), "penalty balance");
    note(Money(line.Other), "other charges");
    note(Money(line.MinPmtDue), "minimum payment due");
    note(line.DaysLate != 0, "days late");
    note(line.TransType != 1 || line.Actual != 0, "transaction type");
    note(line.TransFlag != 0, "flags");
    return notes;
}

bool HasNotes(const TFlexAmortRow& line)
{
    return !line.Comment.empty() || !line.ClientRef.empty() || !line.UserID.empty() || Money(line.Escrow) ||
           Money(line.EscrowBal) || Money(line.LatePenal) || line.CalcLatePn || Money(line.PenBal) ||
           Money(line.Other) || Money(line.MinPmtDue) || line.DaysLate != 0 || line.TransType != 1 ||
           line.Actual != 0 || line.TransFlag != 0;
}

bool AnyNotes(const TFlexAmortRows& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const TFlexAmortRow& l) { return HasNotes(l); });
}

bool CarryNotes(const TFlexAmortRows& from, TFlexAmortRows& to)
{
    std::unordered_map<uint64_t, const TFlexAmortRow*> byLine;
    for (const TFlexAmortRow& line : from)
        if (HasNotes(line))
            byLine.emplace(KeyOf(line), &line);
    if (byLine.empty())
        return false;
    bool carried = false;
    for (TFlexAmortRow& line : to) {
        const auto at = byLine.find(KeyOf(line));
        if (at == byLine.end())
            continue;
        const double advance = line.Advance;
        line.Notes() = at->second->Notes();
        line.Advance = advance;
        carried = true;
    }
    return carried;
}

std::vector<size_t> NotesWithoutLine(const TFlexAmortRows& from, const TFlexAmortRows& to)
{
    std::vector<size_t> left;
    std::vector<uint64_t> lines;
    for (size_t k = 0; k < from.size(); ++k)
        if (HasNotes(from[k]))
            left.push_back(k);
    if (left.empty())
        return left;
    lines.reserve(to.size());
    for (const TFlexAmortRow& line : to)
        lines.push_back(KeyOf(line));
    std::sort(lines.begin(), lines.end());
    std::erase_if(left, [&](size_t k) { return std::binary_search(lines.begin(), lines.end(), KeyOf(from[k])); });
    return left;
}

} // namespace kelro
