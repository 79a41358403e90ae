// openclient/messages.h — the client message numbers and texts this layer
// reports. Tests compare against the same constants.
#pragma once

namespace oc {

// Numbers within a layer (CS_NUMBER of msgnumber).
enum ClientMsg : int {
    MsgBadHandle = 1,          // dropped or foreign handle
    MsgBadArgument = 2,        // a null pointer, a bad length, an unknown value
    MsgBadSequence = 3,        // a call out of sequence
    MsgUnknownProperty = 4,
    MsgNoResult = 5,           // no current result / nothing to fetch
    MsgPendingResults = 6,     // results must be read or cancelled first
    MsgBusy = 7,               // another command holds the connection
    MsgNotConnected = 8,
    MsgTruncated = 9,          // a fetched value did not fit the bound buffer
    MsgConversion = 10,        // a fetched value could not be converted
    MsgServerUnknown = 11,
    MsgProtocol = 12,          // only local servers can be reached
    MsgLoginFailed = 13,
    MsgServerOpen = 14,        // the server directory cannot be opened
    MsgIFile = 15,             // the server directory file cannot be read
    MsgMaxConnect = 16,
    MsgBulkLogin = 17,         // bulk copy needs CS_BULK_LOGIN
    MsgBulkRow = 18,           // a row refused by bulk copy
    MsgDebugFile = 19,
    MsgConvSyntax = 20,        // CS-Library conversion messages
    MsgConvOverflow = 21,
    MsgConvTruncated = 22,
    MsgConvUnsupported = 23,
    MsgConvPrecision = 24,
    MsgLocale = 25,
    MsgTimeout = 26,           // CS_TIMEOUT passed while a routine waited for the server
    MsgBulkCanceled = 27,      // an attention ended the bulk copy
};

inline constexpr const char* kTextBadHandle = "The handle is not a live handle of this kind.";
inline constexpr const char* kTextPendingResults =
    "This routine cannot be called until all fetchable results have been completely processed.";
inline constexpr const char* kTextNoFetch =
    "This routine cannot be called until ct_results() has returned a fetchable result type.";
inline constexpr const char* kTextNotSent = "This routine cannot be called until a command has been sent.";
inline constexpr const char* kTextBusy =
    "This routine cannot be called while another command on this connection has results pending.";
inline constexpr const char* kTextNotConnected = "The connection is not open.";
inline constexpr const char* kTextTimeout = "Read from the server has timed out.";
inline constexpr const char* kTextUnknownProperty = "Unknown property.";
inline constexpr const char* kTextTruncated = "Data is truncated.";
inline constexpr const char* kTextLoginFailed = "The attempt to connect to the server failed.";
inline constexpr const char* kTextBulkLogin =
    "Bulk copy is only allowed on a connection that logged in with CS_BULK_LOGIN.";
inline constexpr const char* kTextBulkCanceled =
    "The bulk copy was stopped by an attention: the rows of its open batch are rolled back, the batches committed "
    "before stay.";
inline constexpr const char* kTextConvSyntax =
    "The conversion/operation was stopped due to a syntax error in the source field.";
inline constexpr const char* kTextConvOverflow = "The conversion/operation resulted in overflow.";
inline constexpr const char* kTextConvTruncated =
    "The result is truncated because the conversion/operation resulted in overflow.";
inline constexpr const char* kTextConvUnsupported = "The conversion/operation is not supported.";
inline constexpr const char* kTextConvPrecision = "The precision or scale is not valid.";

} // namespace oc
