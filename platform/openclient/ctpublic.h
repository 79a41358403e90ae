// openclient/ctpublic.h — Client-Library: connections, commands, results,
// cursors, prepared statements, remote procedure calls, diagnostics and the
// directory service, over the embedded server.
#pragma once
#include "openclient/cspublic.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- ct_config / ct_con_props properties ---------------------------------------
#define CS_USERNAME ((CS_INT)9100)
// Every property id is wrapped in a CS_INT cast, so the macro already has the type of the Property
// parameter of ct_config and ct_con_props, and sizeof on it gives sizeof(CS_INT). No two ids in
// this block are equal, and 9108 and 9125 are left to the two properties noted as defined in
// cspublic.h.
#define CS_PASSWORD ((CS_INT)9101)
#define CS_APPNAME ((CS_INT)9102)
#define CS_HOSTNAME ((CS_INT)9103)
#define CS_LOGIN_STATUS ((CS_INT)9104)
// Takes a CS_TDS_* value; CS_TDS_50 is the only protocol level named in this header.
#define CS_TDS_VERSION ((CS_INT)9105)
#define CS_CHARSETCNV ((CS_INT)9106)
#define CS_PACKETSIZE ((CS_INT)9107)
// CS_USERDATA 9108 in cspublic.h
#define CS_COMMBLOCK ((CS_INT)9109)
// Takes one of the three CS_NETIO values declared below: CS_SYNC_IO, CS_ASYNC_IO or CS_DEFER_IO.
#define CS_NETIO ((CS_INT)9110)
#define CS_NOINTERRUPT ((CS_INT)9111)
#define CS_TEXTLIMIT ((CS_INT)9112)
#define CS_HIDDEN_KEYS ((CS_INT)9113)
#define CS_VERSION ((CS_INT)9114)
#define CS_IFILE ((CS_INT)9115)
#define CS_LOGIN_TIMEOUT ((CS_INT)9116)
#define CS_TIMEOUT ((CS_INT)9117)
#define CS_MAX_CONNECT ((CS_INT)9118)
#define CS_EXPOSE_FMTS ((CS_INT)9120)
#define CS_EXTRA_INF ((CS_INT)9121)
#define CS_TRANSACTION_NAME ((CS_INT)9122)
#define CS_ANSI_BINDS ((CS_INT)9123)
#define CS_BULK_LOGIN ((CS_INT)9124)
// CS_LOC_PROP 9125 in cspublic.h
#define CS_CUR_STATUS ((CS_INT)9126)
#define CS_CUR_ID ((CS_INT)9127)
#define CS_CUR_NAME ((CS_INT)9128)
#define CS_CUR_ROWCOUNT ((CS_INT)9129)
#define CS_PARENT_HANDLE ((CS_INT)9130)
#define CS_EED_CMD ((CS_INT)9131)
#define CS_DIAG_TIMEOUT ((CS_INT)9132)
#define CS_DISABLE_POLL ((CS_INT)9133)
#define CS_NOTIF_CMD ((CS_INT)9134)
#define CS_SEC_ENCRYPTION ((CS_INT)9135)
#define CS_SEC_CHALLENGE ((CS_INT)9136)
#define CS_SEC_NEGOTIATE ((CS_INT)9137)
#define CS_ENDPOINT ((CS_INT)9141)
#define CS_NO_TRUNCATE ((CS_INT)9142)
// Its value is a bit set made of the CS_CONSTAT_* flags, not a single code.
#define CS_CON_STATUS ((CS_INT)9143)
#define CS_VER_STRING ((CS_INT)9144)
#define CS_ASYNC_NOTIFS ((CS_INT)9145)
#define CS_SERVERNAME ((CS_INT)9146)
#define CS_EXTERNAL_CONFIG ((CS_INT)9155)
#define CS_CONFIG_FILE ((CS_INT)9156)
#define CS_CONFIG_BY_SERVERNAME ((CS_INT)9157)
#define CS_RETRY_COUNT ((CS_INT)9173)
#define CS_LOOP_DELAY ((CS_INT)9174)

// CS_NETIO values.
#define CS_SYNC_IO ((CS_INT)8111)
// The three I/O modes are consecutive plain values, 8111 to 8113, not flags, so exactly one is
// chosen rather than OR-ing them together.
#define CS_ASYNC_IO ((CS_INT)8112)
#define CS_DEFER_IO ((CS_INT)8113)

// CS_TDS_VERSION values: the protocol level a connection speaks.
#define CS_TDS_50 ((CS_INT)7364)

// CS_CON_STATUS bits.
#define CS_CONSTAT_CONNECTED ((CS_INT)0x1)
// CONNECTED and DEAD occupy separate bits, so a status word is tested with a bitwise AND for each
// flag. Comparing the word with == against one flag fails as soon as any other bit is also set.
#define CS_CONSTAT_DEAD ((CS_INT)0x2)

// CS_CUR_STATUS bits.
#define CS_CURSTAT_NONE ((CS_INT)0x0)
// CS_CURSTAT_NONE is zero, so it cannot be tested with a bitwise AND; a cursor with no state is
// recognised by the whole status equalling zero.
#define CS_CURSTAT_DECLARED ((CS_INT)0x1)
// The remaining cursor states are single bits that combine. For example, an open read-only cursor
// reports CS_CURSTAT_OPEN | CS_CURSTAT_RDONLY, which is 0x2 | 0x8 = 0xA.
#define CS_CURSTAT_OPEN ((CS_INT)0x2)
#define CS_CURSTAT_CLOSED ((CS_INT)0x4)
#define CS_CURSTAT_RDONLY ((CS_INT)0x8)
#define CS_CURSTAT_UPDATABLE ((CS_INT)0x10)
#define CS_CURSTAT_ROWCOUNT ((CS_INT)0x20)
#define CS_CURSTAT_DEALLOC ((CS_INT)0x40)

// ---- ct_exit / ct_close -----------------------------------------------------------
#define CS_FORCE_EXIT ((CS_INT)300)
// CS_FORCE_EXIT is the Option for ct_exit and CS_FORCE_CLOSE is the Option for ct_close, as the
// section heading pairs them.
#define CS_FORCE_CLOSE ((CS_INT)301)

// ---- Callbacks -----------------------------------------------------------------
#define CS_COMPLETION_CB ((CS_INT)1)
// Callback type ids are the consecutive integers 1 to 8 and are passed as the Type argument of
// ct_callback.
#define CS_SERVERMSG_CB ((CS_INT)2)
#define CS_CLIENTMSG_CB ((CS_INT)3)
#define CS_NOTIF_CB ((CS_INT)4)
#define CS_ENCRYPT_CB ((CS_INT)5)
#define CS_CHALLENGE_CB ((CS_INT)6)
#define CS_DS_LOOKUP_CB ((CS_INT)7)
#define CS_SECSESSION_CB ((CS_INT)8)

// ct_callback receives the routine as an untyped CS_VOID*, so nothing checks that it matches these
// typedefs. A routine registered for CS_SERVERMSG_CB must have exactly this signature, and
// likewise a CS_CLIENTMSG_FUNC for CS_CLIENTMSG_CB.
typedef CS_RETCODE (*CS_SERVERMSG_FUNC)(CS_CONTEXT* Context, CS_CONNECTION* Connection, CS_SERVERMSG* Message);
typedef CS_RETCODE (*CS_CLIENTMSG_FUNC)(CS_CONTEXT* Context, CS_CONNECTION* Connection, CS_CLIENTMSG* Message);
// The completion routine receives the connection and command involved, a Function value, and the
// CS_RETCODE Status that goes with it.
typedef CS_RETCODE (*CS_COMPLETION_FUNC)(CS_CONNECTION* Connection, CS_COMMAND* Command, CS_INT Function,
                                         CS_RETCODE Status);
// Called once per object a directory lookup finds (NumEntries objects in all,
// Object null and NumEntries 0 for an empty result). Return CS_CONTINUE to
// get the next object, CS_SUCCEED to stop.
typedef CS_RETCODE (*CS_DS_LOOKUP_FUNC)(CS_CONNECTION* Connection, CS_INT ReqId, CS_RETCODE Status,
                                        CS_INT NumEntries, CS_DS_OBJECT* Object, CS_VOID* UserData);

// ---- Commands ----------------------------------------------------------------------
#define CS_LANG_CMD ((CS_INT)148)
// Command type ids 148 to 153 are the Type argument of ct_command.
#define CS_RPC_CMD ((CS_INT)149)
#define CS_MSG_CMD ((CS_INT)150)
#define CS_SEND_DATA_CMD ((CS_INT)151)
#define CS_PACKAGE_CMD ((CS_INT)152)
#define CS_SEND_BULK_CMD ((CS_INT)153)

// ct_command options.
#define CS_RECOMPILE ((CS_INT)188)
// These are the ct_command Option values. CS_MORE (16) and CS_END (32) are powers of two well
// below the 188 to 193 range, so none of these ids coincide.
#define CS_NO_RECOMPILE ((CS_INT)189)
#define CS_BULK_INIT ((CS_INT)190)
#define CS_BULK_CONT ((CS_INT)191)
#define CS_BULK_DATA ((CS_INT)192)
#define CS_COLUMN_DATA ((CS_INT)193)
#define CS_MORE ((CS_INT)16)
#define CS_END ((CS_INT)32)

// ---- Cursors --------------------------------------------------------------------------
#define CS_CURSOR_DECLARE ((CS_INT)700)
// Cursor command types are the Type argument of ct_cursor, whose Name and Text are each passed
// with an explicit length.
#define CS_CURSOR_OPEN ((CS_INT)701)
#define CS_CURSOR_ROWS ((CS_INT)703)
#define CS_CURSOR_UPDATE ((CS_INT)704)
#define CS_CURSOR_DELETE ((CS_INT)705)
#define CS_CURSOR_CLOSE ((CS_INT)706)
#define CS_CURSOR_DEALLOC ((CS_INT)707)
#define CS_CURSOR_OPTION ((CS_INT)725)

// Cursor options are distinct bits that can be OR-ed into ct_cursor's Option argument. For
// example, CS_READ_ONLY | CS_DYNAMIC is 0x2 | 0x4 = 0x6.
#define CS_FOR_UPDATE ((CS_INT)0x1)
#define CS_READ_ONLY ((CS_INT)0x2)
#define CS_DYNAMIC ((CS_INT)0x4)
#define CS_RESTORE_OPEN ((CS_INT)0x8)

// ---- Prepared statements (ct_dynamic) ------------------------------------------------------
#define CS_DEALLOC ((CS_INT)711)
// These are the operations passed as ct_dynamic's Type, with the statement identified by Id and
// IdLen.
#define CS_PREPARE ((CS_INT)717)
#define CS_EXECUTE ((CS_INT)718)
#define CS_EXEC_IMMEDIATE ((CS_INT)719)
#define CS_DESCRIBE_INPUT ((CS_INT)720)
#define CS_DESCRIBE_OUTPUT ((CS_INT)721)
#define CS_DYN_CURSOR_DECLARE ((CS_INT)722)

// ---- Result types (ct_results) --------------------------------------------------------------
#define CS_ROW_RESULT ((CS_INT)4040)
// ct_results stores one of these codes in *ResultType; the twelve codes run contiguously from 4040
// to 4051.
#define CS_CURSOR_RESULT ((CS_INT)4041)
#define CS_PARAM_RESULT ((CS_INT)4042)
#define CS_STATUS_RESULT ((CS_INT)4043)
#define CS_MSG_RESULT ((CS_INT)4044)
#define CS_COMPUTE_RESULT ((CS_INT)4045)
#define CS_CMD_DONE ((CS_INT)4046)
#define CS_CMD_SUCCEED ((CS_INT)4047)
#define CS_CMD_FAIL ((CS_INT)4048)
#define CS_ROWFMT_RESULT ((CS_INT)4049)
#define CS_COMPUTEFMT_RESULT ((CS_INT)4050)
#define CS_DESCRIBE_RESULT ((CS_INT)4051)

// ---- ct_res_info --------------------------------------------------------------------------------
#define CS_ROW_COUNT ((CS_INT)800)
// These select which item ct_res_info reports into Buffer, with BufLen giving the buffer's size
// and OutLen receiving a length.
#define CS_CMD_NUMBER ((CS_INT)801)
#define CS_NUM_COMPUTES ((CS_INT)802)
#define CS_NUMDATA ((CS_INT)803)
#define CS_ORDERBY_COLS ((CS_INT)804)
#define CS_NUMORDERCOLS ((CS_INT)805)
#define CS_MSGTYPE ((CS_INT)806)
#define CS_BROWSE_INFO ((CS_INT)807)
// CS_TRANS_STATE reports one of the CS_TRAN_* values declared below.
#define CS_TRANS_STATE ((CS_INT)808)

// CS_TRANS_STATE values.
#define CS_TRAN_UNDEFINED ((CS_INT)0)
// Transaction states are plain values from 0 to 4, compared with ==, not bits to be OR-ed.
#define CS_TRAN_IN_PROGRESS ((CS_INT)1)
#define CS_TRAN_COMPLETED ((CS_INT)2)
#define CS_TRAN_FAIL ((CS_INT)3)
#define CS_TRAN_STMT_FAIL ((CS_INT)4)

// ---- ct_compute_info ---------------------------------------------------------------------------
#define CS_COMP_OP ((CS_INT)5350)
// These are item selectors for the Type argument of ct_compute_info.
#define CS_COMP_ID ((CS_INT)5351)
#define CS_COMP_COLID ((CS_INT)5352)
#define CS_COMP_BYLIST ((CS_INT)5353)
#define CS_BYLIST_LEN ((CS_INT)5354)

// These are the aggregate operators reported for CS_COMP_OP.
#define CS_OP_SUM ((CS_INT)5370)
#define CS_OP_AVG ((CS_INT)5371)
#define CS_OP_COUNT ((CS_INT)5372)
#define CS_OP_MIN ((CS_INT)5373)
#define CS_OP_MAX ((CS_INT)5374)

// ---- ct_cancel -------------------------------------------------------------------------------------
#define CS_CANCEL_CURRENT ((CS_INT)6000)
// These are the values for ct_cancel's Type argument.
#define CS_CANCEL_ALL ((CS_INT)6001)
#define CS_CANCEL_ATTN ((CS_INT)6002)

// ---- ct_options ---------------------------------------------------------------------------------
#define CS_OPT_DATEFIRST ((CS_INT)5001)
// Option ids for ct_options run from 5001 to 5037 and are passed as its Option argument, with the
// value in Param and ParamLen.
#define CS_OPT_TEXTSIZE ((CS_INT)5002)
#define CS_OPT_STATS_TIME ((CS_INT)5003)
#define CS_OPT_STATS_IO ((CS_INT)5004)
#define CS_OPT_ROWCOUNT ((CS_INT)5005)
#define CS_OPT_NATLANG ((CS_INT)5006)
#define CS_OPT_DATEFORMAT ((CS_INT)5007)
#define CS_OPT_ISOLATION ((CS_INT)5008)
#define CS_OPT_AUTHON ((CS_INT)5009)
#define CS_OPT_CHARSET ((CS_INT)5010)
#define CS_OPT_SHOWPLAN ((CS_INT)5013)
#define CS_OPT_NOEXEC ((CS_INT)5014)
#define CS_OPT_ARITHIGNORE ((CS_INT)5015)
#define CS_OPT_TRUNCIGNORE ((CS_INT)5016)
#define CS_OPT_ARITHABORT ((CS_INT)5017)
#define CS_OPT_PARSEONLY ((CS_INT)5018)
#define CS_OPT_GETDATA ((CS_INT)5020)
#define CS_OPT_NOCOUNT ((CS_INT)5021)
#define CS_OPT_FORCEPLAN ((CS_INT)5023)
#define CS_OPT_FORMATONLY ((CS_INT)5024)
#define CS_OPT_CHAINXACTS ((CS_INT)5025)
#define CS_OPT_CURCLOSEONXACT ((CS_INT)5026)
#define CS_OPT_FIPSFLAG ((CS_INT)5027)
#define CS_OPT_RESTREES ((CS_INT)5028)
#define CS_OPT_IDENTITYON ((CS_INT)5029)
#define CS_OPT_CURREAD ((CS_INT)5030)
#define CS_OPT_CURWRITE ((CS_INT)5031)
#define CS_OPT_IDENTITYOFF ((CS_INT)5032)
#define CS_OPT_AUTHOFF ((CS_INT)5033)
#define CS_OPT_ANSINULL ((CS_INT)5034)
#define CS_OPT_QUOTED_IDENT ((CS_INT)5035)
#define CS_OPT_ANSIPERM ((CS_INT)5036)
#define CS_OPT_STR_RTRUNC ((CS_INT)5037)

// CS_OPT_ISOLATION levels.
#define CS_OPT_LEVEL0 ((CS_INT)0)
// Each isolation level constant equals its level number, so CS_OPT_LEVEL3 is 3 and a level can be
// passed as either.
#define CS_OPT_LEVEL1 ((CS_INT)1)
#define CS_OPT_LEVEL2 ((CS_INT)2)
#define CS_OPT_LEVEL3 ((CS_INT)3)

// ---- ct_debug ------------------------------------------------------------------------------------
#define CS_SET_FLAG ((CS_INT)1700)
// These are the operations for ct_debug's Operation argument. The two file-setting operations pair
// with its FileName and FileNameLen arguments.
#define CS_CLEAR_FLAG ((CS_INT)1701)
#define CS_SET_DBG_FILE ((CS_INT)1702)
#define CS_SET_PROTOCOL_FILE ((CS_INT)1703)

// Debug flags are single bits from 0x1 to 0x200 and combine with |. For example, CS_DBG_ERROR |
// CS_DBG_PROTOCOL is 0x4 | 0x10 = 0x14.
#define CS_DBG_ALL ((CS_INT)0x1)
#define CS_DBG_ASYNC ((CS_INT)0x2)
#define CS_DBG_ERROR ((CS_INT)0x4)
#define CS_DBG_MEM ((CS_INT)0x8)
#define CS_DBG_PROTOCOL ((CS_INT)0x10)
#define CS_DBG_PROTOCOL_STATES ((CS_INT)0x20)
#define CS_DBG_API_STATES ((CS_INT)0x40)
#define CS_DBG_DIAG ((CS_INT)0x80)
#define CS_DBG_NETWORK ((CS_INT)0x100)
#define CS_DBG_API_LOGCALL ((CS_INT)0x200)

// ---- Directory service ----------------------------------------------------------------------------
// Object class of the server entries of the server directory file.
#define CS_OID_OBJSERVER "1.3.6.1.4.1.897.4.1.1"

// ct_ds_objinfo items.
#define CS_DS_CLASSOID ((CS_INT)1)
// These are the selectors for ct_ds_objinfo's ObjInfo argument.
#define CS_DS_DIST_NAME ((CS_INT)2)
#define CS_DS_NUMATTR ((CS_INT)3)
#define CS_DS_ATTRIBUTE ((CS_INT)4)
#define CS_DS_ATTRVALS ((CS_INT)5)
#define CS_DS_COMMONNAME ((CS_INT)6)

// This is the request handed to ct_ds_lookup. objclass names the object class sought, such as
// CS_OID_OBJSERVER; path and pathlen give a search path as a pointer plus a length; attrfilter and
// attrselect are directory objects.
typedef struct _cs_ds_lookup_info {
    CS_OID* objclass;
    CS_CHAR* path;
    CS_INT pathlen;
    CS_DS_OBJECT* attrfilter;
    CS_DS_OBJECT* attrselect;
} CS_DS_LOOKUP_INFO;

// ---- Routines ------------------------------------------------------------------------------------------
OC_CHECKED CS_RETCODE ct_init(CS_CONTEXT* Context, CS_INT Version);
OC_CHECKED CS_RETCODE ct_exit(CS_CONTEXT* Context, CS_INT Option);
// ct_config reads or sets the context-wide properties listed at the top of this header. Buffer and
// BufLen carry the value, and OutLen receives a length.
OC_CHECKED CS_RETCODE ct_config(CS_CONTEXT* Context, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen,
                                CS_INT* OutLen);
// CS_SET: Func is the routine (null removes it); CS_GET: Func points at a
// function pointer that receives it.
OC_CHECKED CS_RETCODE ct_callback(CS_CONTEXT* Context, CS_CONNECTION* Connection, CS_INT Action, CS_INT Type,
                                  CS_VOID* Func);
OC_CHECKED CS_RETCODE ct_debug(CS_CONTEXT* Context, CS_CONNECTION* Connection, CS_INT Operation, CS_INT Flag,
                               const CS_CHAR* FileName, CS_INT FileNameLen);

// Allocation routines return the new handle through a pointer to a pointer, so the caller passes
// the address of its own CS_CONNECTION* variable.
OC_CHECKED CS_RETCODE ct_con_alloc(CS_CONTEXT* Context, CS_CONNECTION** Connection);
OC_CHECKED CS_RETCODE ct_con_drop(CS_CONNECTION* Connection);
OC_CHECKED CS_RETCODE ct_con_props(CS_CONNECTION* Connection, CS_INT Action, CS_INT Property, CS_VOID* Buffer,
                                   CS_INT BufLen, CS_INT* OutLen);
// The server name is passed together with an explicit length, NameLen.
OC_CHECKED CS_RETCODE ct_connect(CS_CONNECTION* Connection, const CS_CHAR* ServerName, CS_INT NameLen);
OC_CHECKED CS_RETCODE ct_close(CS_CONNECTION* Connection, CS_INT Option);
OC_CHECKED CS_RETCODE ct_options(CS_CONNECTION* Connection, CS_INT Action, CS_INT Option, CS_VOID* Param,
                                 CS_INT ParamLen, CS_INT* OutLen);
OC_CHECKED CS_RETCODE ct_diag(CS_CONNECTION* Connection, CS_INT Operation, CS_INT Type, CS_INT Index,
                              CS_VOID* Buffer);

// Commands follow the same allocation pattern, and ct_cmd_alloc takes the connection that the new
// command belongs to.
OC_CHECKED CS_RETCODE ct_cmd_alloc(CS_CONNECTION* Connection, CS_COMMAND** Command);
OC_CHECKED CS_RETCODE ct_cmd_drop(CS_COMMAND* Command);
OC_CHECKED CS_RETCODE ct_cmd_props(CS_COMMAND* Command, CS_INT Action, CS_INT Property, CS_VOID* Buffer,
                                   CS_INT BufLen, CS_INT* OutLen);
OC_CHECKED CS_RETCODE ct_command(CS_COMMAND* Command, CS_INT Type, const CS_CHAR* Buffer, CS_INT BufLen,
                                 CS_INT Option);
OC_CHECKED CS_RETCODE ct_cursor(CS_COMMAND* Command, CS_INT Type, const CS_CHAR* Name, CS_INT NameLen,
                                const CS_CHAR* Text, CS_INT TextLen, CS_INT Option);
OC_CHECKED CS_RETCODE ct_dynamic(CS_COMMAND* Command, CS_INT Type, const CS_CHAR* Id, CS_INT IdLen,
                                 const CS_CHAR* Buffer, CS_INT BufLen);
OC_CHECKED CS_RETCODE ct_param(CS_COMMAND* Command, CS_DATAFMT* Format, const CS_VOID* Data, CS_INT DataLen,
                               CS_SMALLINT Indicator);
// In Client-Library a command is built with ct_command, ct_cursor or ct_dynamic plus ct_param,
// then sent with ct_send. Its results are drained by calling ct_results repeatedly; for row
// results, columns are bound with ct_bind and rows are read with ct_fetch.
OC_CHECKED CS_RETCODE ct_send(CS_COMMAND* Command);
OC_CHECKED CS_RETCODE ct_results(CS_COMMAND* Command, CS_INT* ResultType);
OC_CHECKED CS_RETCODE ct_res_info(CS_COMMAND* Command, CS_INT Type, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen);
OC_CHECKED CS_RETCODE ct_describe(CS_COMMAND* Command, CS_INT Item, CS_DATAFMT* Format);
OC_CHECKED CS_RETCODE ct_bind(CS_COMMAND* Command, CS_INT Item, CS_DATAFMT* Format, CS_VOID* Buffer, CS_INT* Copied,
                              CS_SMALLINT* Indicator);
OC_CHECKED CS_RETCODE ct_fetch(CS_COMMAND* Command, CS_INT Type, CS_INT Offset, CS_INT Option, CS_INT* RowsRead);
// ct_cancel takes both a connection and a command, and its Type is one of the CS_CANCEL_* values.
OC_CHECKED CS_RETCODE ct_cancel(CS_CONNECTION* Connection, CS_COMMAND* Command, CS_INT Type);
OC_CHECKED CS_RETCODE ct_get_data(CS_COMMAND* Command, CS_INT Item, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen);
OC_CHECKED CS_RETCODE ct_data_info(CS_COMMAND* Command, CS_INT Action, CS_INT Item, CS_IODESC* IoDesc);
OC_CHECKED CS_RETCODE ct_compute_info(CS_COMMAND* Command, CS_INT Type, CS_INT Item, CS_VOID* Buffer, CS_INT BufLen,
                                      CS_INT* OutLen);

// ct_ds_lookup writes a request id through ReqId. The lookup callback's ReqId and UserData
// parameters have the same types as the ones passed here.
OC_CHECKED CS_RETCODE ct_ds_lookup(CS_CONNECTION* Connection, CS_INT Action, CS_INT* ReqId, CS_DS_LOOKUP_INFO* Info,
                                   CS_VOID* UserData);
OC_CHECKED CS_RETCODE ct_ds_objinfo(CS_DS_OBJECT* Object, CS_INT Action, CS_INT ObjInfo, CS_INT Number,
                                    CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen);
// Takes the connection together with a directory object, such as one handed to the lookup
// callback.
OC_CHECKED CS_RETCODE ct_ds_dropobj(CS_CONNECTION* Connection, CS_DS_OBJECT* Object);

#ifdef __cplusplus
} // extern "C"
#endif
