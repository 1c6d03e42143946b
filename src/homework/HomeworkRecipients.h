#pragma once

// Who receives a new homework, as the recipients picker and the composer keep it: whole
// classes (a class id and its size as text) and pupils chosen one by one (a uid and its
// class), in the order chosen. A pupil is chosen once, whatever class names it. The texts a
// publish sends are made here: class ids in the order of their texts, pupils class by
// class in that order and, within a class, in the order they were chosen.

#include "core/ListChoice.h"
#include "core/Pupil.h"
#include "core/SchoolClass.h"

#include "platform/Values.h"

#include <map>
#include <string>
#include <vector>

class HomeworkRecipients {
public:
    // The maps openers speak: class id -> size text of whole classes, class id -> the uids
    // of the pupils chosen one by one (each class's in the order they were chosen).
    using WholeClasses = std::map<std::string, std::string>;
    using PupilsByClass = std::map<std::string, std::vector<std::string>>;
    static HomeworkRecipients fromMaps(const WholeClasses& wholeClasses, const PupilsByClass& pupils);
    WholeClasses wholeClassMap() const;
    PupilsByClass pupilMap() const { return pupilsByClass(); }
    // What the picker hands back ("完成"): whole classes (id and count) and pupils (uid and
    // classId), in the order chosen. An entry that names neither a pupil nor a class is none.
    static HomeworkRecipients fromChoice(const ListChoice& choice);
    ListChoice choice() const;

    bool empty() const { return chosen_.empty(); }
    void clear() { chosen_.clear(); }
    bool isWhole(const std::string& classId) const;
    // Makes the class whole with that size (its single pupils go), or not whole.
    void setWhole(const std::string& classId, const std::string& count);
    void clearWhole(const std::string& classId);
    // The pupils of a class chosen one by one, in the order they were chosen.
    std::vector<std::string> pupilsOf(const std::string& classId) const;
    bool hasPupil(const std::string& classId, const std::string& uid) const;
    // Chooses the pupil; nothing when the pupil is chosen already.
    void addPupil(const std::string& classId, const std::string& uid);
    void removePupil(const std::string& uid);
    void dropPupilsOf(const std::string& classId);

    // What a publish sends: the whole classes' ids and the pupils' uids joined with ",", and
    // how many people that is.
    std::string classIds() const;
    std::string pupilIds() const;
    int count() const;

private:
    struct Chosen {
        bool whole = false;
        std::string classId;
        // A whole class's size text, or the pupil's uid.
        std::string value;
    };
    bool hasWhole(const std::string& classId) const;
    bool hasUid(const std::string& uid) const;
    void addWhole(const std::string& classId, const std::string& count);
    // The pupils' uids class by class, the classes in the order of their ids' texts.
    PupilsByClass pupilsByClass() const;

    std::vector<Chosen> chosen_;
};

// The classes a teacher sends homework to and their pupils, as the recipients picker lists
// them for one opening, and the pupils its search found: each reply read once into records.
class PupilRoster {
public:
    // The classes in the order they came.
    const std::vector<SchoolClass>& classes() const { return classes_; }
    bool hasClass(const std::string& classId) const;
    // Class id -> the class's pupils, for the classes whose pupils came.
    const std::map<std::string, std::vector<Pupil>>& pupils() const { return pupils_; }
    // The pupils of a class; none until they came.
    const std::vector<Pupil>& pupilsOf(const std::string& classId) const;
    // The current search hits.
    const std::vector<Pupil>& hits() const { return hits_; }

    // Classes that came: after those listed.
    void addClasses(const std::vector<SchoolClass>& classes) {
        classes_.insert(classes_.end(), classes.begin(), classes.end());
    }
    // A class's pupils that came.
    void setPupils(const std::string& classId, std::vector<Pupil> pupils) { pupils_[classId] = std::move(pupils); }
    // The hits of a search, in place of the last ones.
    void setHits(std::vector<Pupil> hits) { hits_ = std::move(hits); }
    void clearHits() { hits_.clear(); }

private:
    std::vector<SchoolClass> classes_;
    std::map<std::string, std::vector<Pupil>> pupils_;
    std::vector<Pupil> hits_;
};
