// app/texts.h — the texts the program shows: captions, log lines, the input
// checks' messages, settings keys and the project's own addresses.
#pragma once

namespace tarnix::app {

inline constexpr const char SProgramName[] = "Tarnix";
inline constexpr const char SIniFileName[] = "Tarnix.ini";
inline constexpr const char SVersion[] = "Version 2.0";
inline constexpr const char SPoweredBy[] = "Powered by Vorantexil";

// The project's own contact and home page (Help menu and about box).
inline constexpr const char SContactAddress[] = "mailto:tarnix@tarnix.invalid";
inline constexpr const char SContactCaption[] = "tarnix@tarnix.invalid";
inline constexpr const char SHomePage[] = "https://tarnix.invalid/";

// Input checks.
inline constexpr const char SEnterDataFile[] = "Please enter a data file";
inline constexpr const char SEnterErrorFile[] = "Please enter an error file";
inline constexpr const char SEnterTableName[] = "Please enter a table name";
inline constexpr const char SEnterSourceTable[] = "Please enter a source table name";
inline constexpr const char SEnterTargetTable[] = "Please enter a target table name";
inline constexpr const char SEnterFieldTerminator[] = "Please enter a field terminator";
inline constexpr const char STerminatorsOverlap[] =
    "Please enter a row terminator that is not the field terminator, neither holds it nor lies within it, "
    "and does not overlap it at either end";
// %s: the field's label ("Batch size", "First row", "Last row").
inline constexpr const char SEnterWholeNumber[] = "Please enter a whole number from 0 to 2147483647 as %s";
// %s: the first and the last row; a last row of 0 copies to the end.
inline constexpr const char SFirstAfterLast[] =
    "The first row (%s) is after the last row (%s): no row would be copied. Make the last row 0 to copy to the end.";

// What failed, in the terms of the window: the server, database, table or
// file as the user gave them.
// %s: the role ("", "source ", "target "), the server and the database.
inline constexpr const char SAboutConnection[] = "%sserver %s, database %s";
// %s: the connection as above; then the login, when one was given.
inline constexpr const char SCannotConnect[] = "Cannot connect to %s";
inline constexpr const char SAsLogin[] = " as %s";
// %s: the data file and the table (In), the table and the data file (Out).
inline constexpr const char SAboutCopyIn[] = "Copy of %s into table %s";
inline constexpr const char SAboutCopyOut[] = "Copy of table %s into %s";
// %s: the source and the target table.
inline constexpr const char SAboutServerCopy[] = "Copy of table %s into table %s";
inline constexpr const char SAboutTablePicker[] = "Open Object";
// %s: the copy as above.
inline constexpr const char SCopyFailed[] = "%s failed";
inline constexpr const char SSource[] = "source ";
inline constexpr const char STarget[] = "target ";

// Run log.
inline constexpr const char SLogConnectedTo[] = "Connected to ";
inline constexpr const char SLogChangeDatabase[] = "Change database to ";
inline constexpr const char SLogDisconnectedFrom[] = "Disconnected from ";
inline constexpr const char SLogCopyStarted[] = "Copy started";
inline constexpr const char SLogCopyCompleted[] = "Copy completed. ";
inline constexpr const char SLogCopyStoppedEnd[] = "Copy stopped. ";
inline constexpr const char SLogCopyFailed[] = "Copy failed. ";
inline constexpr const char SLogRowsCopied[] = " rows copied";
inline constexpr const char SLogCopyStopped[] = "Copy stopped";
inline constexpr const char SLogError[] = "ERROR : ";

// Main window.
inline constexpr const char SCopied[] = "Copied:";
inline constexpr const char SStart[] = "Start";
inline constexpr const char SStop[] = "Stop";
inline constexpr const char SStartHint[] = "Start bulk copy";
inline constexpr const char SStopHint[] = "Stop bulk copy";
inline constexpr const char SConnect[] = "Connect";
inline constexpr const char SDisconnect[] = "Disconnect";
inline constexpr const char SDataFileTitle[] = "Open DataFile Directory";
inline constexpr const char SDataFileFilter[] = "Bcp files (*.bcp)|*.bcp|Data files (*.dat)|*.dat|All files (*.*)|*.*";
inline constexpr const char SErrorFileTitle[] = "Select error file";
inline constexpr const char SErrorFileFilter[] = "Error files (*.err)|*.err|Text files (*.txt)|*.txt|All files (*.*)|*.*";

// Settings: section "Options" and its keys.
inline constexpr const char SOptions[] = "Options";
inline constexpr const char SKeyBatchSize[] = "BatchSize";
inline constexpr const char SKeyFirstRow[] = "FirstRow";
inline constexpr const char SKeyLastRow[] = "LastRow";
inline constexpr const char SKeyFormat[] = "Format";
inline constexpr const char SKeyDirection[] = "Direction";
inline constexpr const char SKeyDatabase[] = "Database";
inline constexpr const char SKeySourceDatabase[] = "Source Database";
inline constexpr const char SKeyTargetDatabase[] = "Target Database";

} // namespace tarnix::app
