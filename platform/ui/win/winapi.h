// ui/win/winapi.h — the Win32 headers as the visual layer uses them: ANSI
// functions called by their A names, and the generic macros that would rename
// the class library's own members (GetObject, MessageBox, DrawText, TextOut,
// DeleteFile, ...) taken away.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <commdlg.h>
#include <shellapi.h>

#undef GetObject
#undef MessageBox
#undef DrawText
#undef TextOut
#undef DeleteFile
#undef CopyFile
#undef MoveFile
#undef CreateDirectory
#undef RemoveDirectory
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef LoadString
#undef FindText
#undef GetUserName
#undef GetComputerName
#undef Yield
