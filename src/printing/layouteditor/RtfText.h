#pragma once
// The small RTF reader of rich-text objects: groups, \par, \line, \tab, \b, \i, \ul (\ulnone),
// \fs (half points), \plain, \'hh in Windows-1251 and \uN (with its \ucN replacement skipped);
// every other control word is skipped, and the destinations \fonttbl, \colortbl, \stylesheet,
// \info, \pict and \* groups are skipped whole.
//
// Limits: groups nest at most kMaxRtfDepth deep and the text holds at most kMaxRtfChars
// characters; a text beyond either, or one that does not start with "{\rtf", reads as nothing
// (ok false) so the object prints empty and its caller logs a line.
#include <QString>

#include <vector>

constexpr int kMaxRtfDepth = 100;
constexpr int kMaxRtfChars = 1000000;

struct RtfRun
{
    QString Text;
    bool Bold = false, Italic = false, Underline = false;
    double SizePt = 0; // 0: the object's own font size
};

using RtfParagraph = std::vector<RtfRun>;

struct RtfDocument
{
    bool Ok = false;
    std::vector<RtfParagraph> Paragraphs;
    // The plain text, paragraphs joined with "\n".
    QString PlainText() const;
};

RtfDocument ParseRtf(const QString &rtf);
