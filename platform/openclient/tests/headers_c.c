/* openclient/tests/headers_c.c — a C translation unit on the three public
   headers, as a C program uses them: they must compile as C. */
#include <stddef.h>
#include "openclient/bkpublic.h"
#include "openclient/cspublic.h"
#include "openclient/ctpublic.h"

/* Allocates a context and a connection through the C declarations, reads
   a property of each kind of structure and drops them again; CS_SUCCEED
   when every call did what the API says. */
CS_RETCODE HeadersFromC(void)
{
    CS_CONTEXT* Ctx = NULL;
    CS_CONNECTION* Con = NULL;
    CS_BLKDESC* Desc = NULL;
    CS_DATAFMT Fmt;
    CS_INT Value = 0;
    CS_RETCODE Result = CS_SUCCEED;
    if (cs_ctx_alloc(CS_VERSION_100, &Ctx) != CS_SUCCEED) return CS_FAIL;
    if (ct_init(Ctx, CS_VERSION_100) != CS_SUCCEED) Result = CS_FAIL;
    if (ct_config(Ctx, CS_GET, CS_MAX_CONNECT, &Value, CS_UNUSED, NULL) != CS_SUCCEED || Value != 25) Result = CS_FAIL;
    if (ct_con_alloc(Ctx, &Con) != CS_SUCCEED) Result = CS_FAIL;
    /* Bulk-Library: a descriptor needs a connection. */
    if (blk_alloc(NULL, BLK_VERSION_100, &Desc) != CS_FAIL || Desc != NULL) Result = CS_FAIL;
    Fmt.datatype = CS_INT_TYPE;
    Fmt.maxlength = (CS_INT)sizeof(CS_INT);
    if (Fmt.maxlength != 4 || sizeof(CS_DATETIME) != 8 || CS_TDS_50 != 7364) Result = CS_FAIL;
    if (Con && ct_con_drop(Con) != CS_SUCCEED) Result = CS_FAIL;
    if (ct_exit(Ctx, CS_UNUSED) != CS_SUCCEED || cs_ctx_drop(Ctx) != CS_SUCCEED) Result = CS_FAIL;
    return Result;
}
