#pragma once

#include <functional>
#include <string>

namespace platform {

// The language of the texts the platform draws itself (the keyboard's keys and its edit
// menu, the delete button of a swiped row, a search bar's cancel): the app's interface
// language, as the app names it ("zh-Hans", "en"). They are Chinese while the code begins
// with "zh"; without a source, English.
void setInterfaceLanguageSource(std::function<std::string()> languageCode);
bool interfaceShowsChinese();
// `chinese` or `english`, by the interface language.
inline std::string systemText(const char* chinese, const char* english) {
    return interfaceShowsChinese() ? chinese : english;
}

}  // namespace platform
