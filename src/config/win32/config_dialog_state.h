// What the configuration dialogs work on. There is one configuration dialog at a
// time: it sets ConfigTarget before it opens, and the General page sets
// SelectedDrive (a record inside ConfigTarget's Values) before it runs the
// read-options dialog.
#pragma once

class TCFG;
struct TDrive;

inline TCFG* ConfigTarget = nullptr;
inline TDrive* SelectedDrive = nullptr;
