// widgets/win/privmsgs.h — the widget library's private window messages (a base of
// $7F00 plus an offset). Messages to the controller's hidden window carry the control
// (or object) in lParam; messages a control posts to itself carry nothing of note.
#pragma once

namespace widgets {

constexpr unsigned OM_REPORTERROR = 0x7F00;     // to a field: report the error code in wParam
constexpr unsigned OM_SETFOCUS = 0x7F01;        // controller: repaint the control and focus it
constexpr unsigned OM_RECREATEWND = 0x7F05;     // to a control: re-create its window
constexpr unsigned OM_PREEDIT = 0x7F06;         // controller: OnPreEdit (wParam the losing window)
constexpr unsigned OM_POSTEDIT = 0x7F07;        // controller: OnPostEdit (wParam the gaining window)
constexpr unsigned OM_AFTERENTER = 0x7F08;      // to itself: fire AfterEnter
constexpr unsigned OM_AFTEREXIT = 0x7F09;       // to itself: fire AfterExit
constexpr unsigned OM_DELAYNOTIFY = 0x7F0A;     // controller: OnDelayNotify (code in wParam)
constexpr unsigned OM_POSITIONLABEL = 0x7F0B;   // to itself: put the attached label back at its offsets
constexpr unsigned OM_ASSIGNLABEL = 0x7F0C;     // from the label: it moved; take its place as the offsets
constexpr unsigned OM_RECORDLABEL = 0x7F0D;     // from the label (sent): lParam is the label
constexpr unsigned OM_PROPCHANGE = 0x7F10;      // from a collection (sent): its items changed
constexpr unsigned OM_ISATTACHED = 0x7F11;      // answer: the object attached to the control, or 0
constexpr unsigned OM_VALIDATE = 0x7F12;        // answer: 0 when valid, else the error code

// The range a control drains from its own queue when it goes away.
constexpr unsigned OM_FIRST = 0x7F00;
constexpr unsigned OM_LAST = 0x7F1F;

} // namespace widgets
