// core/texts.h — the component set's fixed texts, the numbered Open Client
// set-up texts and the server type names by Open Client datatype code.
// Every text a user can see from the components lives here, so tests refer
// to the same constants.
#pragma once
#include <string>

namespace tarnix {

// ---- Open Client set-up and login ---------------------------------------------
inline constexpr const char SCTCtxAllocFailed[] = "ct_ctx_alloc Failed";
// Each set-up failure text names the Open Client call that failed and, where given, the option or
// property involved.
inline constexpr const char SCTInitFailed[] = "ct_init Failed";
inline constexpr const char SCSLocAllocFailed[] = "cs_loc_alloc Failed";
inline constexpr const char SCSLocaleFailed[] = "cs_locale Failed";
// The two ct_callback texts differ only in the callback kind they name.
inline constexpr const char SCTCallbackServerMsgFailed[] = "ct_callback Failed for CS_SERVERMSG_CB";
inline constexpr const char SCTCallbackCompletionFailed[] = "ct_callback Failed for CS_COMPLETION_CB";
// This text and the next two extend the plain cs_locale text with the locale property whose value
// was refused.
inline constexpr const char SCSLocaleCharSetFailed[] = "cs_locale Failed. Invalid CS_SYB_CHARSET";
inline constexpr const char SCSLocaleSortOrderFailed[] = "cs_locale Failed. Invalid CS_SYB_SORTORDER";
inline constexpr const char SCSLocaleLangFailed[] = "cs_locale Failed. Invalid CS_SYB_LANG";
// The MaxConnect and TimeOut texts carry no placeholder, so the bad value is not shown.
inline constexpr const char SInvalidMaxConnect[] = "Invalid MaxConnect value";
inline constexpr const char SInvalidTimeOut[] = "Invalid TimeOut value";
inline constexpr const char SCTConAllocFailed[] = "ct_con_alloc Failed";
// One text per connection property, each naming the CS_ property whose ct_con_props call failed.
inline constexpr const char SCTConPropsAnsiBindsFailed[] = "ct_con_props CS_ANSI_BINDS Failed";
inline constexpr const char SCTConPropsAsyncIoFailed[] = "ct_con_props CS_ASYNC_IO Failed";
inline constexpr const char SCTConPropsAsyncNotifsFailed[] = "ct_con_props CS_ASYNC_NOTIFS Failed";
inline constexpr const char SCTConPropsBulkLoginFailed[] = "ct_con_props CS_BULK_LOGIN Failed";
inline constexpr const char SCTConPropsDiagTimeoutFailed[] = "ct_con_props CS_DIAG_TIMEOUT Failed";
inline constexpr const char SCTConPropsExtraInfFailed[] = "ct_con_props CS_EXTRA_INF Failed";
inline constexpr const char SCTConPropsHiddenKeysFailed[] = "ct_con_props CS_HIDDEN_KEYS Failed";
inline constexpr const char SCTConPropsLoginStatusFailed[] = "ct_con_props CS_LOGIN_STATUS Failed";
inline constexpr const char SCTConPropsSecEncryptionFailed[] = "ct_con_props CS_SEC_ENCRYPTION Failed";
inline constexpr const char SCTConPropsSecNegotiateFailed[] = "ct_con_props CS_SEC_NEGOTIATE Failed";
inline constexpr const char SCTConPropsPacketSizeFailed[] = "ct_con_props CS_PACKETSIZE Failed";
inline constexpr const char SCTConPropsUserNameFailed[] = "ct_con_props CS_USERNAME Failed";
inline constexpr const char SCTConPropsPasswordFailed[] = "ct_con_props CS_PASSWORD Failed";
inline constexpr const char SCTConPropsAppNameFailed[] = "ct_con_props CS_APPNAME Failed";
inline constexpr const char SCTConPropsHostNameFailed[] = "ct_con_props CS_HOSTNAME Failed";
inline constexpr const char SCTDsLookupFailed[] = "ct_ds_lookup Failed";
inline constexpr const char SBlkAllocFailed[] = "blk_alloc Failed";
// The LoopDelay and RetryCount texts share a form: the property name, then that it may not be
// negative.
inline constexpr const char SLoopDelayNegative[] = "LoopDelay value may not be negative";
inline constexpr const char SRetryCountNegative[] = "RetryCount value may not be negative";
// One %s, for the server name, so formatting takes exactly one string argument.
inline constexpr const char SCannotLogin[] = "Cannot login to server '%s'";
// The login dialog calls the user name "Login ID".
inline constexpr const char SEnterUserName[] = "Please enter a Login ID for this login";
inline constexpr const char SNoConfigFile[] = "No ConfigFile specified";
inline constexpr const char SErrorAllocatingContext[] = "Error allocating a Context";
inline constexpr const char SDbNameOrContextName[] = "A DbName and/or ContextName must be supplied";

// ---- Components and names -----------------------------------------------------------
inline constexpr const char SDatabaseOrDbName[] = "Database or DbName required";
// One %s, for the component name.
inline constexpr const char SNoDatabaseNamed[] = "Could not find CTLibDatabase component named '%s'";
// Two %s: the component kind first, then its name, so arguments must come in that order.
inline constexpr const char SNoComponentNamed[] = "No '%s' component named '%s' can be found";
inline constexpr const char SMissingDbParams[] = "Missing DbParams";
inline constexpr const char SDatabaseNameMissing[] = "Database name missing";
// These two differ only in whether the closed object is the database or the dataset.
inline constexpr const char SDatabaseClosed[] = "Cannot perform this operation on a closed database";
inline constexpr const char SDataSetClosed[] = "Cannot perform this operation on a closed dataset";
inline constexpr const char SCircularDataLink[] = "Circular datalinks are not allowed";

// ---- SQL and commands ------------------------------------------------------------------
inline constexpr const char SNoSQL[] = "No SQL statement available";
inline constexpr const char SCommandFailed[] = "Command failed";
inline constexpr const char SUnbalancedQuotes[] = "The text contains unbalanced double quotes";
inline constexpr const char SInvalidTableNameSQL[] = "Invalid TableName/SQL";
inline constexpr const char SMissingTableName[] = "Missing TableName property";
inline constexpr const char SMissingStoredProcName[] = "Missing StoredProcName property";
inline constexpr const char SNoResultColumns[] = "No return result set columns could be found";
// A long text split over adjacent literals, which the compiler joins into one string.
inline constexpr const char SCursorProcInputOnly[] =
    "When executing a stored procedure using a cursor, only INPUT parameters are allowed";
inline constexpr const char SCursorProcParamCount[] =
    "The cursor and stored procedure does not have the same number of parameters. Check the stored procedure "
    "and paramaters";
inline constexpr const char SNoExecNotAllowed[] = "ProcOptions of poNoExec is not allowed";
inline constexpr const char SCharToIntError[] = "Error converting Char to Int";
// The %s takes the text that failed to convert, shown in quotes in the message.
inline constexpr const char SCSNumericError[] = "Error converting '%s' to CS_NUMERIC";
// Used unformatted, with no placeholder; tests compare a raised message with it exactly.
inline constexpr const char SInvalidTextSize[] = "Invalid Text Size";

// ---- Data sets ----------------------------------------------------------------------------
inline constexpr const char SFieldOutOfRange[] = "Value of field '%s' is out of range";
inline constexpr const char SNotCachedUpdates[] = "Not in cached update mode";
inline constexpr const char SNoUpdateObject[] = "No Update Object defined";
// This text and the next differ only in naming Cached or RequestLive updates.
inline constexpr const char SPendingCachedUpdates[] =
    "The dataset has results pending. Cached Updates is not allowed with pending results";
inline constexpr const char SPendingRequestLive[] =
    "The dataset has results pending. RequestLive Updates is not allowed with pending results";
inline constexpr const char SAggregateActive[] = "Property may not be modified while aggregate is active";
inline constexpr const char SUnsupportedFieldType[] = "Field '%s' is of an unsupported type";
// STableNamedReadOnly takes the table name in its %s; STableReadOnly below is the form without a
// name.
inline constexpr const char STableNamedReadOnly[] = "Table '%s' is read only";
inline constexpr const char STableReadOnly[] = "Table is read only";
inline constexpr const char SRecordChanged[] = "Record changed by another user";
inline constexpr const char SNotEditing[] = "DataSet is not in edit or insert mode";
inline constexpr const char SSourceNotValid[] = "Source is not valid";
inline constexpr const char SInvalidRecordIndex[] = "Invalid Record Index";
inline constexpr const char SNoRecordFound[] = "No record found, but one expected";
inline constexpr const char SMultipleRecords[] = "Multiple records found, but only one expected";
// Names the upWhereKeyOnly update mode directly.
inline constexpr const char SNoKeyForUpdate[] =
    "UpdateMode is upWhereKeyOnly but no Index found or Prime Fields assigned";
inline constexpr const char SUniDirectional[] = "This action is not allowed when DataSet is UniDirectional";
// One %s, for the bookmark.
inline constexpr const char SBookmarkNotFound[] = "Bookmark '%s' not found";
inline constexpr const char SNoRecords[] = "No Records";
inline constexpr const char SInsertNotAllowed[] = "Insert is not allowed";
inline constexpr const char SDeleteNotAllowed[] = "Delete is not allowed";
inline constexpr const char SEditNotAllowed[] = "Edit is not allowed";
inline constexpr const char SNoFieldName[] = "No FieldName assigned";
inline constexpr const char SDataSetFieldUndefined[] = "DataSetField is undefined";
inline constexpr const char SNoFieldDefs[] = "No FieldDefs assigned";
// One open non-cursor data set per connection: two sentences, CR LF CR LF between.
inline constexpr const char SNonCursorOpenWithCursor[] =
    "A non-cursor dataset '%s' is already open on this connection.\r\n\r\n"
    "Cursor and non-cursor datasets are not allowed to be open at any one time on the same connection";
// Same first sentence as the text above, with its own second sentence for two non-cursor datasets
// on one connection.
inline constexpr const char SNonCursorOpenTwice[] =
    "A non-cursor dataset '%s' is already open on this connection.\r\n\r\n"
    "Only one non-cursor dataset is allowed to be open at any one time on a single connection";

// ---- Files ------------------------------------------------------------------------------------
inline constexpr const char SNoFileName[] = "No FileName specified";
// One %s, for the file name, shown in quotes.
inline constexpr const char SErrorAccessingFile[] = "Error Accessing File '%s'";

// ---- Bulk copy ---------------------------------------------------------------------------------
inline constexpr const char SSameSourceAndTarget[] = "Source and Target TableName may not be the same";
// One %s, for the name of the database component that lacks cpBulk_Login.
inline constexpr const char SBulkLoginRequired[] = "cpBulk_Login must be selected for database component '%s'";
// Differs from SColumnCountTables only in saying table/file.
inline constexpr const char SColumnCountTableFile[] =
    "Number of columns in target and source table/file does not match";
inline constexpr const char SColumnCountTables[] = "Number of columns in target and source table does not match";
inline constexpr const char SBatchSizeNegative[] = "BatchSize may not be negative";
inline constexpr const char SNoTargetTableName[] = "No target TableName specified";

// The whole list above in order, for tests and for lookups by text.
extern const char* const ComponentTexts[];
// ComponentTexts is declared without a bound, so this count is the only length a reader has.
extern const int ComponentTextCount;

// ---- Numbered Open Client set-up texts (index from 0) -----------------------------------------
inline constexpr int CTLibErrorCount = 25;
// The count fixes the array's bound, so valid indexes run from 0 to 24.
extern const char* const CTLibErrors[CTLibErrorCount];

// ---- Server type names by Open Client datatype code (0..22) -----------------------------------
inline constexpr int SybTypeCount = 23;
// 23 names indexed directly by datatype code, from 0 to 22.
extern const char* const SybType[SybTypeCount];

// The rule every reader of datatype names shares: -1 "illegal", 0..22 the
// table, any other code "unknown" — never an index past the table.
std::string SybTypeName(int DataType);

} // namespace tarnix
