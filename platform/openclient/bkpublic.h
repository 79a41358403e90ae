// openclient/bkpublic.h — Bulk-Library: row-wise bulk copy into and out of a
// table on a connection that logged in with CS_BULK_LOGIN.
#pragma once
#include "openclient/ctpublic.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BLK_VERSION_100 ((CS_INT)112)
#define BLK_VERSION_110 ((CS_INT)1100)

// blk_init directions.
#define CS_BLK_IN ((CS_INT)1)
#define CS_BLK_OUT ((CS_INT)2)

// blk_done kinds.
#define CS_BLK_BATCH ((CS_INT)1)
#define CS_BLK_ALL ((CS_INT)2)
#define CS_BLK_CANCEL ((CS_INT)3)

// blk_props properties.
#define BLK_IDENTITY ((CS_INT)1)      // CS_TRUE: identity values come from the client
#define BLK_NOAPI_CHK ((CS_INT)3)
#define BLK_IDSTARTNUM ((CS_INT)5)

OC_CHECKED CS_RETCODE blk_alloc(CS_CONNECTION* Connection, CS_INT Version, CS_BLKDESC** Desc);
OC_CHECKED CS_RETCODE blk_drop(CS_BLKDESC* Desc);
OC_CHECKED CS_RETCODE blk_props(CS_BLKDESC* Desc, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen,
                                CS_INT* OutLen);
// TableName may carry database and owner ("db.owner.table", "db..table").
OC_CHECKED CS_RETCODE blk_init(CS_BLKDESC* Desc, CS_INT Direction, const CS_CHAR* TableName, CS_INT NameLen);
OC_CHECKED CS_RETCODE blk_describe(CS_BLKDESC* Desc, CS_INT Item, CS_DATAFMT* Format);
// In: Buffer holds the value in Format's type, *DataLen its length, *Indicator
// -1 for NULL. Out: the row's value, its length and indicator land there.
OC_CHECKED CS_RETCODE blk_bind(CS_BLKDESC* Desc, CS_INT Item, CS_DATAFMT* Format, CS_VOID* Buffer, CS_INT* DataLen,
                               CS_SMALLINT* Indicator);
OC_CHECKED CS_RETCODE blk_rowxfer(CS_BLKDESC* Desc);
// One row a call (the binds hold one row); *RowCount, 0 or more, gets the
// number of rows transferred.
OC_CHECKED CS_RETCODE blk_rowxfer_mult(CS_BLKDESC* Desc, CS_INT* RowCount);
// CS_BLK_BATCH and CS_BLK_ALL commit the rows sent since the last batch and
// report their count in *OutRow; CS_BLK_CANCEL discards them. A copy that
// has ended (CS_BLK_ALL or CS_BLK_CANCEL) is not ended again.
OC_CHECKED CS_RETCODE blk_done(CS_BLKDESC* Desc, CS_INT Type, CS_INT* OutRow);

#ifdef __cplusplus
} // extern "C"
#endif
