// openclient/cspublic.h — CS-Library: the basic types, structures and
// constants shared by Client-Library and Bulk-Library, and the cs_ routines
// (context, locale, conversion, diagnostics).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Basic types ----------------------------------------------------------
typedef int32_t CS_INT;
typedef uint32_t CS_UINT;
typedef int16_t CS_SMALLINT;
typedef uint16_t CS_USMALLINT;
typedef uint8_t CS_TINYINT;
typedef char CS_CHAR;
typedef unsigned char CS_BYTE;
typedef unsigned char CS_BIT;
typedef unsigned char CS_BINARY;
typedef unsigned char CS_IMAGE;
typedef char CS_TEXT;
typedef char CS_LONGCHAR;
typedef unsigned char CS_LONGBINARY;
typedef float CS_REAL;
typedef double CS_FLOAT;
typedef int32_t CS_LONG;
typedef uint16_t CS_USHORT;
typedef int64_t CS_BIGINT;
// A CS_BOOL is a full int, so a value of 2 is true to C but does not equal CS_TRUE.
typedef CS_INT CS_BOOL;
// Compare results with CS_SUCCEED. Of the codes below, only CS_FAIL is zero, so a plain truth test
// treats CS_NOMSG and the other negative codes as success.
typedef CS_INT CS_RETCODE;
typedef void CS_VOID;

// The routines' results. Code compiled with OC_CHECK_RESULTS (the system's
// components) is told of every result it neither tests nor casts away.
#if defined(__cplusplus) && defined(OC_CHECK_RESULTS)
#define OC_CHECKED [[nodiscard]]
#else
#define OC_CHECKED
#endif

// datetime: days since 1 January 1900, ticks of 1/300 s since midnight.
typedef struct _cs_datetime {
    CS_INT dtdays;
    // Example: noon is 12 * 3600 * 300 = 12,960,000 ticks, and a whole day holds 25,920,000.
    CS_INT dttime;
} CS_DATETIME;

// smalldatetime: days since 1 January 1900, minutes since midnight.
typedef struct _cs_datetime4 {
    // Unsigned 16-bit days reach 65535 days past the start date; minutes run from 0 to 1439.
    CS_USHORT days;
    CS_USHORT minutes;
} CS_DATETIME4;

// money: a 64-bit count of ten-thousandths, high word signed.
typedef struct _cs_money {
    // Example: 1.5 is 15000, giving mnyhigh 0 and mnylow 15000. -1.0 is -10000, giving mnyhigh -1
    // and mnylow 4294957296.
    CS_INT mnyhigh;
    CS_UINT mnylow;
} CS_MONEY;

// smallmoney: a 32-bit count of ten-thousandths.
typedef struct _cs_money4 {
    // Example: 2.25 is stored as 22500.
    CS_INT mny4;
} CS_MONEY4;

// Size of CS_NUMERIC.array, sign byte included.
#define CS_MAX_NUMLEN 33
#define CS_MAX_PREC 77
#define CS_MIN_PREC 1
// The defaults of precision 18 and scale 0 describe an 18-digit value with no fractional digits.
#define CS_DEF_PREC 18
#define CS_MAX_SCALE 77
#define CS_MIN_SCALE 0
#define CS_DEF_SCALE 0

// numeric/decimal: array[0] is the sign (0 positive, 1 negative), then the
// magnitude in base 256, most significant byte first, in as many bytes as the
// precision needs. 35 bytes in all.
typedef struct _cs_numeric {
    CS_BYTE precision;
    CS_BYTE scale;
    // Example: 258 is stored as array[0] = 0, then the magnitude bytes 0x01, 0x02.
    CS_BYTE array[CS_MAX_NUMLEN];
} CS_NUMERIC;
typedef CS_NUMERIC CS_DECIMAL;

typedef struct _cs_varchar {
    // len counts the bytes used in str, up to 256. For a CS_VARCHAR_TYPE destination, cs_convert
    // copies this 2-byte prefix plus len bytes, so the buffer must be laid out like this struct.
    CS_SMALLINT len;
    CS_CHAR str[256];
} CS_VARCHAR;

typedef struct _cs_varybin {
    // Same layout as CS_VARCHAR, with raw bytes in place of characters.
    CS_SMALLINT len;
    CS_BYTE array[256];
} CS_VARBINARY;

// Opaque handles.
typedef struct _cs_context CS_CONTEXT;
typedef struct _cs_locale CS_LOCALE;
typedef struct _cs_connection CS_CONNECTION;
typedef struct _cs_command CS_COMMAND;
typedef struct _cs_blkdesc CS_BLKDESC;
typedef struct _cs_ds_object CS_DS_OBJECT;

// ---- Sizes ----------------------------------------------------------------
#define CS_MAX_NAME 132
// Size of the text arrays in both message structures; each array's length field gives how much of
// it is used.
#define CS_MAX_MSG 1024
#define CS_SQLSTATE_SIZE 8
#define CS_OBJ_NAME 400
#define CS_TS_SIZE 8
#define CS_TP_SIZE 16
#define CS_MAX_DS_STRING 512
#define CS_MAX_CHAR 256
#define CS_MAX_LOCALE 68

// ---- Return codes ---------------------------------------------------------
#define CS_SUCCEED ((CS_RETCODE)1)
#define CS_FAIL ((CS_RETCODE)0)
#define CS_MEM_ERROR ((CS_RETCODE)-1)
#define CS_PENDING ((CS_RETCODE)-2)
#define CS_QUIET ((CS_RETCODE)-3)
#define CS_BUSY ((CS_RETCODE)-4)
#define CS_INTERRUPT ((CS_RETCODE)-5)
#define CS_CONTINUE ((CS_RETCODE)-7)
#define CS_FATAL ((CS_RETCODE)-8)
#define CS_CANCELED ((CS_RETCODE)-202)
#define CS_ROW_FAIL ((CS_RETCODE)-203)
#define CS_END_DATA ((CS_RETCODE)-204)
#define CS_END_RESULTS ((CS_RETCODE)-205)
#define CS_END_ITEM ((CS_RETCODE)-206)
// cs_diag CS_GET returns this when the index lies outside 1 to the queue's size.
#define CS_NOMSG ((CS_RETCODE)-207)
#define CS_TIMED_OUT ((CS_RETCODE)-208)

#define CS_TRUE ((CS_BOOL)1)
#define CS_FALSE ((CS_BOOL)0)

// ---- Special lengths and values --------------------------------------------
#define CS_UNUSED ((CS_INT)-99999)
// Same value as CS_UNUSED, so the two can never be told apart at run time.
#define CS_WILDCARD ((CS_INT)-99999)
// A length meaning the text ends at its first zero byte; being negative, it cannot clash with a
// real length.
#define CS_NULLTERM ((CS_INT)-9)
#define CS_NO_LIMIT ((CS_INT)-9999)
#define CS_SRC_VALUE ((CS_INT)-2562)

// ---- Versions -------------------------------------------------------------
#define CS_VERSION_100 ((CS_INT)112)
// cs_ctx_alloc accepts only these two versions and fails on any other.
#define CS_VERSION_110 ((CS_INT)1100)

// ---- Actions --------------------------------------------------------------
#define CS_GET ((CS_INT)33)
// Actions shared by cs_config, cs_locale and cs_diag. Each routine accepts its own subset and
// fails on the rest.
#define CS_SET ((CS_INT)34)
#define CS_CLEAR ((CS_INT)35)
#define CS_INIT ((CS_INT)36)
// CS_STATUS and CS_MSGLIMIT are taken by cs_diag, which reads the count from or writes it into a
// CS_INT buffer.
#define CS_STATUS ((CS_INT)37)
#define CS_MSGLIMIT ((CS_INT)38)
#define CS_SUPPORTED ((CS_INT)40)

// ---- Datatypes ------------------------------------------------------------
#define CS_ILLEGAL_TYPE ((CS_INT)-1)
#define CS_CHAR_TYPE ((CS_INT)0)
#define CS_BINARY_TYPE ((CS_INT)1)
#define CS_LONGCHAR_TYPE ((CS_INT)2)
#define CS_LONGBINARY_TYPE ((CS_INT)3)
#define CS_TEXT_TYPE ((CS_INT)4)
#define CS_IMAGE_TYPE ((CS_INT)5)
#define CS_TINYINT_TYPE ((CS_INT)6)
#define CS_SMALLINT_TYPE ((CS_INT)7)
#define CS_INT_TYPE ((CS_INT)8)
#define CS_REAL_TYPE ((CS_INT)9)
#define CS_FLOAT_TYPE ((CS_INT)10)
#define CS_BIT_TYPE ((CS_INT)11)
#define CS_DATETIME_TYPE ((CS_INT)12)
#define CS_DATETIME4_TYPE ((CS_INT)13)
#define CS_MONEY_TYPE ((CS_INT)14)
#define CS_MONEY4_TYPE ((CS_INT)15)
#define CS_NUMERIC_TYPE ((CS_INT)16)
#define CS_DECIMAL_TYPE ((CS_INT)17)
// The two length-prefixed types: cs_convert sizes their destination as a 2-byte prefix plus at
// most 256 bytes.
#define CS_VARCHAR_TYPE ((CS_INT)18)
#define CS_VARBINARY_TYPE ((CS_INT)19)
#define CS_LONG_TYPE ((CS_INT)20)
#define CS_SENSITIVITY_TYPE ((CS_INT)21)
#define CS_BOUNDARY_TYPE ((CS_INT)22)
#define CS_VOID_TYPE ((CS_INT)23)
#define CS_USHORT_TYPE ((CS_INT)24)
#define CS_UNICHAR_TYPE ((CS_INT)25)
#define CS_DATE_TYPE ((CS_INT)27)
#define CS_TIME_TYPE ((CS_INT)28)
#define CS_BIGINT_TYPE ((CS_INT)30)

// ---- Formats (CS_DATAFMT.format) -------------------------------------------
#define CS_FMT_UNUSED ((CS_INT)0x0)
// Format bits are ORed together in CS_DATAFMT.format. cs_convert tests CS_FMT_NULLTERM on the
// source, to stop at a zero byte, and on a character destination that receives a NULL.
#define CS_FMT_NULLTERM ((CS_INT)0x1)
#define CS_FMT_PADNULL ((CS_INT)0x2)
#define CS_FMT_PADBLANK ((CS_INT)0x4)
#define CS_FMT_JUSTIFY_RT ((CS_INT)0x8)
#define CS_FMT_STRIPBLANKS ((CS_INT)0x10)
#define CS_FMT_SAFESTR ((CS_INT)0x20)

// ---- Column and parameter status (CS_DATAFMT.status) ---------------------
#define CS_HIDDEN ((CS_INT)0x1)
#define CS_KEY ((CS_INT)0x2)
#define CS_VERSION_KEY ((CS_INT)0x4)
#define CS_NODATA ((CS_INT)0x8)
#define CS_UPDATABLE ((CS_INT)0x10)
#define CS_CANBENULL ((CS_INT)0x20)
#define CS_DESCIN ((CS_INT)0x40)
#define CS_DESCOUT ((CS_INT)0x80)
#define CS_INPUTVALUE ((CS_INT)0x100)
#define CS_UPDATECOL ((CS_INT)0x200)
#define CS_RETURN ((CS_INT)0x400)
#define CS_TIMESTAMP ((CS_INT)0x2000)
#define CS_NODEFAULT ((CS_INT)0x4000)
#define CS_IDENTITY ((CS_INT)0x8000)

// ---- Locale (cs_locale) ---------------------------------------------------
#define CS_LC_COLLATE ((CS_INT)1)
#define CS_LC_CTYPE ((CS_INT)2)
#define CS_LC_MESSAGE ((CS_INT)3)
#define CS_LC_MONETARY ((CS_INT)4)
#define CS_LC_NUMERIC ((CS_INT)5)
#define CS_LC_TIME ((CS_INT)6)
// cs_locale accepts CS_LC_ALL for CS_SET only, and only with an empty name. CS_LC_COLLATE through
// CS_LC_TIME are refused as unknown types.
#define CS_LC_ALL ((CS_INT)7)
// The three types that cs_locale can both set and read back.
#define CS_SYB_LANG ((CS_INT)8)
#define CS_SYB_CHARSET ((CS_INT)9)
#define CS_SYB_SORTORDER ((CS_INT)10)

// ---- Messages ---------------------------------------------------------------
#define CS_CLIENTMSG_TYPE ((CS_INT)4700)
#define CS_SERVERMSG_TYPE ((CS_INT)4701)
#define CS_ALLMSG_TYPE ((CS_INT)4702)

// Client message severities.
#define CS_SV_INFORM ((CS_INT)0)
// Every message that cslib.cpp's routines post carries this severity.
#define CS_SV_API_FAIL ((CS_INT)1)
#define CS_SV_RETRY_FAIL ((CS_INT)2)
#define CS_SV_RESOURCE_FAIL ((CS_INT)3)
#define CS_SV_CONFIG_FAIL ((CS_INT)4)
#define CS_SV_COMM_FAIL ((CS_INT)5)
#define CS_SV_INTERNAL_FAIL ((CS_INT)6)
#define CS_SV_FATAL ((CS_INT)7)

// A client message number packs layer, origin, severity and number.
#define CS_LAYER(msg) (((msg) >> 24) & 0xff)
#define CS_ORIGIN(msg) (((msg) >> 16) & 0xff)
#define CS_SEVERITY(msg) (((msg) >> 8) & 0xff)
#define CS_NUMBER(msg) ((msg) & 0xff)

// Server message status bits.
#define CS_HASEED ((CS_INT)0x1)
#define CS_FIRST_CHUNK ((CS_INT)0x2)
#define CS_LAST_CHUNK ((CS_INT)0x4)

// ---- Structures -------------------------------------------------------------
typedef struct _cs_datafmt {
    CS_CHAR name[CS_MAX_NAME];
    // name is a fixed array, and namelen says how many of its bytes are used.
    CS_INT namelen;
    CS_INT datatype;
    CS_INT format;
    // In cs_convert, maxlength is the source's length and the destination's room; character and
    // binary destinations need it positive.
    CS_INT maxlength;
    CS_INT scale;
    CS_INT precision;
    CS_INT status;
    CS_INT count;
    CS_INT usertype;
    CS_LOCALE* locale;
} CS_DATAFMT;

typedef struct _cs_servermsg {
    CS_INT msgnumber;
    CS_INT state;
    CS_INT severity;
    CS_CHAR text[CS_MAX_MSG];
    CS_INT textlen;
    CS_CHAR svrname[CS_MAX_NAME];
    CS_INT svrnlen;
    CS_CHAR proc[CS_MAX_NAME];
    CS_INT proclen;
    CS_INT line;
    CS_INT status;
    CS_BYTE sqlstate[CS_SQLSTATE_SIZE];
    CS_INT sqlstatelen;
} CS_SERVERMSG;

typedef struct _cs_clientmsg {
    CS_INT severity;
    CS_INT msgnumber;
    CS_CHAR msgstring[CS_MAX_MSG];
    // How many bytes of msgstring hold the text, at most CS_MAX_MSG.
    CS_INT msgstringlen;
    CS_INT osnumber;
    CS_CHAR osstring[CS_MAX_MSG];
    CS_INT osstringlen;
    CS_INT status;
    CS_BYTE sqlstate[CS_SQLSTATE_SIZE];
    CS_INT sqlstatelen;
} CS_CLIENTMSG;

// Describes a text or image value for ct_get_data/ct_data_info.
typedef struct _cs_iodesc {
    CS_INT iotype;
    CS_INT datatype;
    CS_LOCALE* locale;
    CS_INT usertype;
    CS_INT total_txtlen;
    CS_INT offset;
    CS_BOOL log_on_update;
    CS_CHAR name[CS_OBJ_NAME];
    CS_INT namelen;
    CS_BYTE timestamp[CS_TS_SIZE];
    CS_INT timestamplen;
    CS_BYTE textptr[CS_TP_SIZE];
    CS_INT textptrlen;
} CS_IODESC;
#define CS_IODATA ((CS_INT)1600)

// An object identifier as text ("1.3.6.1.4.1.897.4.1.1").
typedef struct _cs_oid {
    // Counts the characters in oid_buffer, which holds up to CS_MAX_DS_STRING.
    CS_INT oid_length;
    CS_CHAR oid_buffer[CS_MAX_DS_STRING];
} CS_OID;

// ---- Callbacks ----------------------------------------------------------------
typedef CS_RETCODE (*CS_CSLIBMSG_FUNC)(CS_CONTEXT* Context, CS_CLIENTMSG* Message);

// cs_config properties.
#define CS_MESSAGE_CB ((CS_INT)9119)
#define CS_USERDATA ((CS_INT)9108)
// Copies language, charset and sort order between a locale handle and the context; CS_CLEAR is
// refused.
#define CS_LOC_PROP ((CS_INT)9125)

// ---- Routines -----------------------------------------------------------------
OC_CHECKED CS_RETCODE cs_ctx_alloc(CS_INT Version, CS_CONTEXT** Context);
OC_CHECKED CS_RETCODE cs_ctx_global(CS_INT Version, CS_CONTEXT** Context);
OC_CHECKED CS_RETCODE cs_ctx_drop(CS_CONTEXT* Context);
OC_CHECKED CS_RETCODE cs_config(CS_CONTEXT* Context, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen,
                                CS_INT* OutLen);
OC_CHECKED CS_RETCODE cs_loc_alloc(CS_CONTEXT* Context, CS_LOCALE** Locale);
OC_CHECKED CS_RETCODE cs_loc_drop(CS_CONTEXT* Context, CS_LOCALE* Locale);
OC_CHECKED CS_RETCODE cs_locale(CS_CONTEXT* Context, CS_INT Action, CS_LOCALE* Locale, CS_INT Type, CS_CHAR* Buffer,
                                CS_INT BufLen, CS_INT* OutLen);
// Converts SrcData described by SrcFmt into DestData described by DestFmt.
// A character source's length is SrcFmt->maxlength (or CS_NULLTERM).
OC_CHECKED CS_RETCODE cs_convert(CS_CONTEXT* Context, CS_DATAFMT* SrcFmt, const CS_VOID* SrcData,
                                 CS_DATAFMT* DestFmt, CS_VOID* DestData, CS_INT* OutLen);
// Inline CS-Library messages (conversion errors): CS_INIT, CS_STATUS, CS_GET,
// CS_CLEAR, CS_MSGLIMIT on CS_CLIENTMSG_TYPE.
OC_CHECKED CS_RETCODE cs_diag(CS_CONTEXT* Context, CS_INT Operation, CS_INT Type, CS_INT Index, CS_VOID* Buffer);

#ifdef __cplusplus
} // extern "C"
#endif
