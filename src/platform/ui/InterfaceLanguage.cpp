/*
 * Keeps one process-wide callback for the language code and asks it afresh at every check, so a
 * language change needs no notice here.
 */
#include "platform/ui/InterfaceLanguage.h"

namespace platform {

namespace {
std::function<std::string()>& languageSource() {
    static std::function<std::string()> source;
    return source;
}
}  // namespace

void setInterfaceLanguageSource(std::function<std::string()> languageCode) { languageSource() = std::move(languageCode); }

bool interfaceShowsChinese() {
    const auto& source = languageSource();
    return source && source().rfind("zh", 0) == 0;
}

}  // namespace platform
