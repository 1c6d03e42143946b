#pragma once

// The binary formats whose usual files begin with a signature: a zip (and the Office and
// OpenDocument files built on it) "PK", a PDF "%PDF-", a RAR "Rar!", a 7z its six bytes, a
// picture its own, an AMR voice "#!AMR", an MP4 or QuickTime movie a box type, an AVI or a
// WAV their RIFF header, an MP3 an ID3 tag or a frame's sync. A signature proves what a
// body is, never what it must be: real files come in variants that begin otherwise (an MP3
// in a RIFF wrapper, an encrypted .xlsx, an AVIF named .jpg, a self-extracting zip). What
// proves a body is not a file of such a format is text where the format is binary: a
// captive portal's page or a proxy's error page served under a .zip address is no zip.
//
// Formats without one (txt, html, csv, json, the old .doc/.xls/.ppt that teachers often save
// as web pages, and any format not named here) are never judged by their bytes.

#include <string>
#include <string_view>

namespace download {

// The format a file's name gives it: its extension, lower-cased ("" without one).
std::string formatOfName(std::string_view fileName);

// Whether `format` (an extension, any case) is one whose files begin with a signature.
bool formatHasSignature(std::string_view format);

// Whether `head` (the first bytes of a body, at least the first kept 1024 when there are
// that many) begins as a file of `format` does; true for a format without a signature.
bool beginsAsFormat(std::string_view format, std::string_view head);

// Whether `head` shows that its body is no file of `format`: the format is a binary one
// with a signature, the head lacks it and reads as text (UTF-8 or GB18030, no control bytes
// but those text uses), as a web page, a JSON answer or a message does.
bool recognisablyNotOfFormat(std::string_view format, std::string_view head);

}  // namespace download
