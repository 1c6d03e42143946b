#pragma once

#include <string>

namespace platform {

// Text made safe to place into a page, as element text or inside a quoted attribute: "&",
// "<", ">", '"' and "'" become entities, so a value never turns into markup.
std::string escapeHtml(const std::string& text);

// A text as it reads once the entities written in it are read: "&lt;b&gt;" is "<b>",
// "&amp;" "&", "&#20320;" and "&#x4F60;" "你", and every name of HTML's table ("&nbsp;",
// "&hellip;"...) and "&apos;" their characters. What is no entity ("AT&T", "&unknown;", a
// number outside Unicode, NUL) stays as it is. Each is read once: "&amp;lt;" is "&lt;".
std::string decodeEntities(const std::string& text);

// Markup as much of it as a view lays out (kShownTextLimit bytes): cut before the tag or
// entity that would be split, and ended with "…". Markup within the limit is returned as
// it is.
std::string shownMarkup(const std::string& markup);

// What a person typed, made ready to join text that readers render as markup: "&", "<" and
// ">" become entities, so "<b>" or "&amp;" show as the characters typed. Quotes stay as
// they are (the text is element text, never an attribute), and so do the emoticon tokens
// and line breaks, which hold none of the three.
std::string escapeTypedText(const std::string& text);

// Every `from` in `text` becomes `to`, from the left; what `to` brings in is not looked at
// again. Nothing changes for an empty `from`.
void replaceEvery(std::string& text, const std::string& from, const std::string& to);

// Where a text shown as list items breaks its line ("</br>" from the service): ends one item
// and begins the next with a white full stop, which keeps an empty line its height and
// vanishes on the white rows these texts are shown on.
inline constexpr const char* kListItemBreak = "<span style=\"color:white;\">.</span></li><li>";

}  // namespace platform
