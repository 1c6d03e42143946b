#pragma once

// Who receives a new homework, as the recipients picker and the composer keep it: one
// MemberSelection holding whole classes ({"id": class id, "count": its size as text}) and
// pupils chosen one by one ({"uid", "classId"}). The texts a publish sends are made here:
// class ids in the order of their texts, pupils class by class in that order and, within
// a class, in the order they were chosen.

#include "parts/MemberSelection.h"

#include "platform/Values.h"

#include <string>
#include <vector>

namespace homework_recipients {

using platform::Json;

Json wholeClass(const std::string& classId, const std::string& count);
Json pupil(const std::string& classId, const std::string& uid);

bool isWhole(const MemberSelection& chosen, const std::string& classId);
// Makes the class whole with that size (its single pupils go), or not whole.
void setWhole(MemberSelection& chosen, const std::string& classId, const std::string& count);
void clearWhole(MemberSelection& chosen, const std::string& classId);
// The pupils of a class chosen one by one, in the order they were chosen.
std::vector<std::string> pupilsOf(const MemberSelection& chosen, const std::string& classId);
bool hasPupil(const MemberSelection& chosen, const std::string& classId, const std::string& uid);
void dropPupilsOf(MemberSelection& chosen, const std::string& classId);

// The maps openers speak: class id -> size text of whole classes, class id -> the uids of
// the pupils chosen one by one. Anything but a dictionary is none.
MemberSelection fromMaps(const Json& wholeClasses, const Json& pupils);
Json wholeClassMap(const MemberSelection& chosen);
Json pupilMap(const MemberSelection& chosen);

// What a publish sends: the whole classes' ids and the pupils' uids joined with ",", and
// how many people that is.
std::string classIds(const MemberSelection& chosen);
std::string pupilIds(const MemberSelection& chosen);
int count(const MemberSelection& chosen);

}  // namespace homework_recipients
