#include "store/ActionVerdict.h"

#include "store/StoreAction.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace store_action {

using namespace detail;

// ---- The one rule ------------------------------------------------------------------------------

std::string sameField(const Json& value) {
    const std::string text = visibleTextOf(value);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        if (text[i] == '&') {
            bool replaced = false;
            for (const auto& [entity, plain] : {std::pair{"&amp;", '&'}, std::pair{"&lt;", '<'}, std::pair{"&gt;", '>'}}) {
                const std::string name(entity);
                if (text.compare(i, name.size(), name) == 0) {
                    out += plain;
                    i += name.size() - 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += text[i];
    }
    // Spaces, line ends and full-width spaces the service may trim, in any order.
    static const std::string ideographic = "\u3000";
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\v'; };
    std::size_t first = 0, last = out.size();
    for (bool moved = true; moved;) {
        moved = false;
        while (first < last && isSpace(out[first])) ++first, moved = true;
        while (last > first && isSpace(out[last - 1])) --last, moved = true;
        if (last - first >= ideographic.size() && out.compare(first, ideographic.size(), ideographic) == 0)
            first += ideographic.size(), moved = true;
        if (last - first >= ideographic.size() &&
            out.compare(last - ideographic.size(), ideographic.size(), ideographic) == 0)
            last -= ideographic.size(), moved = true;
    }
    return out.substr(first, last - first);
}

namespace detail {

Match compare(const Json& projected, const Json& recorded) {
    if (!recorded.is_object() || recorded.empty()) return Match::Undecided;
    bool undecided = false, compared = false;
    for (const auto& [field, value] : recorded.items()) {
        // Nothing was recorded of it: it tells nothing.
        if (value.is_null()) continue;
        compared = true;
        const Json& read = valueFor(projected, field);
        if (isNoValue(read)) {
            undecided = true;
            continue;
        }
        if (sameField(read) != sameField(value)) return Match::No;
    }
    // Nothing recorded to compare (a state before that was never known) proves nothing.
    return undecided || !compared ? Match::Undecided : Match::Yes;
}

}  // namespace detail

namespace {

// A state's field that carries nothing: no value, or an empty list or record.
bool isBlankState(const Json& value) {
    return isNoValue(value) || ((value.is_array() || value.is_object()) && value.empty());
}

// The ids a removal takes away, as the service keeps them: every one of `targets`, or its
// one `target` (the item when empty).
std::set<std::string> removedIds(const Json& targets, const std::string& target, const std::string& item) {
    std::set<std::string> ids;
    for (const Json& id : targets.is_array() ? targets : Json::array())
        if (!sameField(id).empty()) ids.insert(sameField(id));
    if (ids.empty()) ids.insert(sameField(Json(target.empty() ? item : target)));
    return ids;
}

}  // namespace

bool othersListed(const Request& request, const std::vector<std::string>& listed) {
    const std::set<std::string> removed = removedIds(Json(request.targets), request.target, request.item);
    std::set<std::string> held;
    for (const std::string& id : listed) held.insert(sameField(Json(id)));
    // A list that lacks what is removed is not the list as it stands: nothing is known of it.
    for (const std::string& id : removed)
        if (!held.count(id)) return true;
    return held.size() > removed.size();
}

namespace {

using Kind = StoreOutcome::Kind;

// What would be not taken is unknown for now while the service may still be acting.
Verdict notTaken(bool settled) {
    Verdict verdict;
    if (settled) verdict.kind = Kind::NotSent;
    else verdict.forNow = true;
    return verdict;
}

// A new row: done when the read holds as many rows as the action makes, newer than the
// baseline, each as the entry expects; not taken when it covers everything newer and none is.
Verdict newRowVerdict(const Project& project, const Entry& entry, const Read& read, bool settled,
                      const std::set<std::string>& others, const std::string& resultField) {
    Verdict verdict;
    // Without a baseline (an entry of an earlier version) the whole list was read: none
    // there is not taken, but one there may be an earlier look-alike.
    const auto baseline = entry.baseline();
    // What the read covers: a list that held nothing before (a baseline of 0) read to its
    // end, or the rows reach back to the baseline (its row, or an older one). Short of it
    // (an empty page, a page that stops before the baseline) the read shows only part of
    // what is newer, and proves nothing. Without a baseline (an entry of an earlier
    // version) the read went to the list's end: it covers what it holds, when it holds
    // anything at all.
    bool covered = baseline ? *baseline == 0 : !read.rows.empty();
    const Json& expect = valueFor(entry.record, "expect");
    // An action that makes several rows at once (pictures uploaded together) is done by as
    // many; fewer or more than that tells nothing.
    const std::size_t makes = static_cast<std::size_t>(std::max<long long>(1, integerValue(valueFor(entry.record, "rows"))));
    std::vector<const Json*> matches;
    bool undecided = false;
    for (const Json& row : read.rows) {
        const auto id = numericId(row);
        if (!id) return verdict;
        if (baseline && *id <= *baseline) {
            covered = true;
            continue;
        }
        if (others.count(visibleTextOf(valueFor(row, resultField)))) continue;
        switch (compare(project(row), expect)) {
        case Match::Yes: matches.push_back(&row); break;
        case Match::Undecided: undecided = true; break;
        case Match::No: break;
        }
    }
    // An entry that stands for several sends of the same content (a copy the person chose to
    // send again, covering the earlier send) is done by the rows of one of them or of more.
    const std::size_t sends = static_cast<std::size_t>(entry.sends());
    if (undecided || matches.size() > makes * sends) return verdict;
    if (!matches.empty() && matches.size() % makes == 0) {
        if (!baseline) return verdict;
        verdict.kind = Kind::Done;
        verdict.found = *matches.front();
        // The newest send's rows, as one send makes them.
        for (std::size_t i = 0; i < makes; ++i) verdict.rows.push_back(*matches[i]);
        return verdict;
    }
    // None: not taken only where the read covers everything newer than the baseline.
    if (!matches.empty() || !covered) return verdict;
    return notTaken(settled);
}

// A removal: done when none of its targets is listed; not taken when all of them still are.
Verdict goneVerdict(const Entry& entry, const Read& read, bool settled) {
    Verdict verdict;
    const std::set<std::string> targets =
        removedIds(valueFor(entry.record, "targets"), visibleTextOf(entry.record, "target"), entry.item);
    std::set<std::string> present;
    for (const Json& row : read.rows) {
        if (visibleTextOf(valueFor(row, "id")).empty()) return verdict;
        if (targets.count(sameField(valueFor(row, "id")))) present.insert(sameField(valueFor(row, "id")));
    }
    if (present.empty()) {
        // An empty read shows the item gone only from a list that held nothing else
        // before the send: one that held others reads empty only when the page is lost
        // or answered empty. An entry that kept nothing of it (an earlier version's)
        // cannot tell the two apart.
        const Json& heldOthers = valueFor(entry.record, "heldOthers");
        if (read.rows.empty() && !(heldOthers.is_boolean() && !heldOthers.get<bool>())) return verdict;
        verdict.kind = Kind::Done;
        return verdict;
    }
    // Some gone and some there: something else removed those; nothing tells of this one.
    if (present.size() == targets.size()) return notTaken(settled);
    return verdict;
}

// A state: done when the item reads as asked; not taken when it reads as before, where
// nothing else serves it alike.
Verdict stateVerdict(const Project& project, const Entry& entry, const Read& read, bool settled, bool stateBeforeProves) {
    Verdict verdict;
    // A read proves only what it carries. A body that is no record of the item (blank,
    // null, a list, `{}`) is no state, whatever a project would make of it: a project
    // that reads a missing field as "none" must not turn it into the state before.
    if (!read.item.is_object() || read.item.empty()) return verdict;
    const Json state = project(read.item);
    const Json& asked = valueFor(entry.record, "asked");
    if (!asked.is_object() || asked.empty()) return verdict;
    Json before = Json::object();
    for (const auto& [field, value] : asked.items()) {
        // A state read without a value of what was asked (none, or an empty list or
        // record where the state belongs) is no state, whatever was recorded before
        // (nothing, when the screen showed none).
        if (isBlankState(valueFor(state, field))) return verdict;
        before[field] = valueFor(valueFor(entry.record, "before"), field);
    }
    if (compare(state, asked) == Match::Yes) {
        verdict.kind = Kind::Done;
        verdict.found = read.item;
        return verdict;
    }
    // The state before: not taken, where nothing else serves it alike.
    if (compare(state, before) == Match::Yes && stateBeforeProves) return notTaken(settled);
    return verdict;
}

}  // namespace

Verdict judge(Proof proof, const Project& project, const Entry& entry, const Read& read, bool settled,
              const std::set<std::string>& others, bool stateBeforeProves, const std::string& resultField) {
    if (!read.whole || (proof != Proof::Gone && !project)) return {};
    switch (proof) {
    case Proof::NewRow: return newRowVerdict(project, entry, read, settled, others, resultField);
    case Proof::Gone: return goneVerdict(entry, read, settled);
    case Proof::State: return stateVerdict(project, entry, read, settled, stateBeforeProves);
    }
    return {};
}

}  // namespace store_action
