// openclient/blk.cpp — Bulk-Library: bulk copy In and Out of one table,
// row by row through bound buffers, committed in batches.
#include <algorithm>
#include <cstring>
#include "openclient/handles.h"
#include "openclient/messages.h"
#include "openclient/thread_scratch.h"
#include "openclient/values.h"

using namespace oc;

namespace {

CS_RETCODE BlkError(CS_BLKDESC* Desc, const char* Routine, CS_INT Number, const std::string& Text,
                    CS_INT Severity = CS_SV_API_FAIL)
{
    ClientMessage(Desc->Connection->Context, Desc->Connection, Routine, LayerBulk, OriginExternal, Severity, Number, Text);
    return CS_FAIL;
}

// A fault injected for this call on the connection's server (tests).
bool InjectedFailure(CS_BLKDESC* Desc, const char* Routine, srv::FaultPoint Point)
{
    CS_CONNECTION* Con = Desc->Connection;
    srv::Message Msg;
    if (!Con->Server || !Con->Server->FireFault(Point, Msg)) return false;
    BlkError(Desc, Routine, MsgBadSequence, Msg.Text, CS_SV_INTERNAL_FAIL);
    return true;
}

// The most a text or image value of the copy holds: the connection's text
// size (and its CS_TEXTLIMIT when that is less).
CS_INT TextLimit(CS_CONNECTION* Con)
{
    CS_INT Limit = Con->Session ? Con->Session->GetOption(srv::Option::TextSize) : 32768;
    if (Limit <= 0) Limit = 32768;
    if (Con->TextLimit != CS_NO_LIMIT && Con->TextLimit > 0 && Con->TextLimit < Limit) Limit = Con->TextLimit;
    return Limit;
}

// Ends the copy on the server; the descriptor may be initialised again.
void EndCopy(CS_BLKDESC* Desc)
{
    Desc->Copy.reset();
    Desc->Direction = 0;
    Desc->BatchRows = 0;
    if (Desc->Connection->Bulk == Desc) Desc->Connection->Bulk = nullptr;
}

// Ends the open copy as blk_done(CS_BLK_CANCEL) does: the open batch of a
// copy In is rolled back; the batches committed before stay.
void CancelCopy(CS_BLKDESC* Desc)
{
    srv::Messages Msgs;
    int64_t Count = 0;
    if (Desc->Direction == CS_BLK_IN) Desc->Copy->CancelBatch();
    Desc->Copy->Done(Count, Msgs);
    ServerMessages(Desc->Connection, Msgs);
    Desc->Ended = true;
    EndCopy(Desc);
}

// An attention on the connection (ct_cancel(CS_CANCEL_ATTN), from another
// thread, a callback or a signal handler) marked while a copy is open ends
// the copy at the next routine that moves its rows, or as the row under way
// comes back: it is cancelled, the connection's commands discard as at any
// attention, and the routine says so (CS_CANCELED, with a client message).
[[gnu::noinline]] bool EndCopyAtAttention(CS_BLKDESC* Desc, const char* Routine)
{
    CS_CONNECTION* Con = Desc->Connection;
    if (!Desc->Copy || !TakeAttention(Con)) return false;
    CancelCopy(Desc);
    ClientMessage(Con->Context, Con, Routine, LayerBulk, OriginExternal, CS_SV_RETRY_FAIL, MsgBulkCanceled,
                  kTextBulkCanceled);
    return true;
}

// Asked at every row: one look at the mark, the common answer, before
// EndCopyAtAttention takes it.
inline bool TakeBulkAttention(CS_BLKDESC* Desc, const char* Routine)
{
    if (!Desc->Connection->Attention.load(std::memory_order_acquire)) return false;
    return EndCopyAtAttention(Desc, Routine);
}

bool SameKind(srv::DataType A, srv::DataType B)
{
    if (A == B) return true;
    const bool CharA = srv::IsCharType(A), CharB = srv::IsCharType(B);
    const bool BinA = srv::IsBinaryType(A), BinB = srv::IsBinaryType(B);
    return (CharA && CharB) || (BinA && BinB);
}

// The message of a value of column C that did not convert.
std::string ConversionError(const srv::Column& C, srv::ConvError E)
{
    return "column '" + C.Name + "': " + (E == srv::ConvError::Truncated ? std::string("the value is too long for the column")
                                                                         : std::string(srv::ConvErrorText(E)));
}

// Reads column I's bound buffer into the row as a value of the column's type;
// text for a number or a date is handed over as it lies (Text), for the
// server to read.
bool ReadColumn(CS_BLKDESC* Desc, size_t I, srv::Value& Out, srv::BulkText& Text, std::string& Error)
{
    Text.Given = false;
    const srv::Column& C = Desc->Columns[I];
    const Binding& B = Desc->Binds[I];
    if (!B.Bound) {
        Out.SetNull(C.Type);
        return true;
    }
    const CS_SMALLINT Ind = B.Indicator ? *B.Indicator : 0;
    if (Ind == -1) {
        Out.SetNull(C.Type);
        return true;
    }
    const CS_INT T = B.Format.datatype;
    const bool CharFormat = IsCharFormat(T);
    CS_INT Len = B.Copied ? *B.Copied : B.Format.maxlength;
    if (CharFormat || IsBinaryFormat(T)) {
        if (T != CS_VARCHAR_TYPE && T != CS_VARBINARY_TYPE) {
            const CS_INT Max = B.Format.maxlength > 0 ? B.Format.maxlength : Len;
            if (Len == CS_NULLTERM || Len < 0 || Len > Max) Len = Max;
            if (CharFormat && (B.Format.format & CS_FMT_NULLTERM) && Len > 0) {
                const void* Nul = std::memchr(B.Buffer, 0, static_cast<size_t>(Len));
                if (Nul) Len = static_cast<CS_INT>(static_cast<const char*>(Nul) - static_cast<const char*>(B.Buffer));
            }
        }
    } else if (Len == 0 && B.Copied) {
        // A fixed-length value of length 0 is NULL.
        Out.SetNull(C.Type);
        return true;
    }
    srv::ConvError E;
    if (CharFormat && T != CS_VARCHAR_TYPE && Len >= 0 && (Len == 0 || B.Buffer) &&
        (C.Type == srv::DataType::Char || C.Type == srv::DataType::VarChar ||
         (!srv::IsCharType(C.Type) && !srv::IsBinaryType(C.Type)))) {
        // Text for a number or a date, or for a char or varchar column: read
        // by the server where it lies, straight into the form it stores.
        Text.Given = true;
        Text.Text = std::string_view(Len > 0 ? static_cast<const char*>(B.Buffer) : "", static_cast<size_t>(Len));
        return true;
    } else {
        static ThreadScratch<srv::Value> InScratch;
        srv::Value& In = InScratch.Get();
        srv::Value& Src = SameKind(ServerType(T), C.Type) ? Out : In;
        E = Unpack(T, B.Buffer, Len, Src);
        if (E == srv::ConvError::None) {
            if (&Src == &Out) {
                Out.Type = C.Type;
                if (srv::IsCharType(C.Type) && C.MaxLength > 0 && Out.Bytes.size() > static_cast<size_t>(C.MaxLength) &&
                    C.Type != srv::DataType::Text)
                    E = srv::ConvError::Truncated;
                else if (srv::IsBinaryType(C.Type) && C.MaxLength > 0 &&
                         Out.Bytes.size() > static_cast<size_t>(C.MaxLength) && C.Type != srv::DataType::Image)
                    E = srv::ConvError::Truncated;
            } else {
                E = srv::ConvertValue(In, srv::TypeSpec{C.Type, C.MaxLength, C.Precision, C.Scale}, Out);
            }
        }
    }
    if (E == srv::ConvError::None) return true;
    Error = ConversionError(C, E);
    return false;
}

// Column C's bind B as ReadColumn's most common case, when it is that: a
// character bind of a number, a date, char or varchar column (decided once
// a bind; Buffer null otherwise).
CS_BLKDESC::PlainBind PlainBindOf(const Binding& B, const srv::Column& C)
{
    CS_BLKDESC::PlainBind P;
    if (!B.Bound || B.Format.datatype != CS_CHAR_TYPE || !B.Buffer) return P;
    if (srv::IsByteType(C.Type) && C.Type != srv::DataType::Char && C.Type != srv::DataType::VarChar) return P;
    P.Buffer = static_cast<const char*>(B.Buffer);
    P.Copied = B.Copied;
    static const CS_SMALLINT kNoIndicator = 0;
    P.Indicator = B.Indicator ? B.Indicator : &kNoIndicator;
    P.Max = B.Format.maxlength;   // positive: blk_bind takes no other for a character bind
    P.NullTerm = (B.Format.format & CS_FMT_NULLTERM) != 0;
    return P;
}

// ReadColumn's most common case, kept small: the text of a plain bind,
// unless its indicator says NULL.
inline bool PlainText(const CS_BLKDESC::PlainBind& B, srv::BulkText& Text)
{
    if (!B.Buffer || *B.Indicator == -1) return false;
    const CS_INT Max = B.Max;
    CS_INT Len = B.Copied ? *B.Copied : Max;
    // CS_NULLTERM, any other length below 0 and one past the buffer: the
    // buffer's length (Max is above 0)
    if (static_cast<uint32_t>(Len) > static_cast<uint32_t>(Max)) Len = Max;
    if (B.NullTerm && Len > 0) {
        const void* Nul = std::memchr(B.Buffer, 0, static_cast<size_t>(Len));
        if (Nul) Len = static_cast<CS_INT>(static_cast<const char*>(Nul) - B.Buffer);
    }
    Text.Given = true;
    Text.Text = std::string_view(B.Buffer, static_cast<size_t>(Len));
    return true;
}

// The first of the texts handed over before column End that does not read
// as its column's type (the row's columns are read in order).
bool FirstBadText(CS_BLKDESC* Desc, const std::vector<srv::BulkText>& Texts, size_t End, std::string& Error)
{
    static ThreadScratch<srv::Value> Scratch;
    for (size_t I = 0; I < End; ++I) {
        if (!Texts[I].Given) continue;
        const srv::Column& C = Desc->Columns[I];
        const srv::ConvError E =
            srv::TextToValue(Texts[I].Text, srv::TypeSpec{C.Type, C.MaxLength, C.Precision, C.Scale}, Scratch.Get());
        if (E != srv::ConvError::None) {
            Error = ConversionError(C, E);
            return true;
        }
    }
    return false;
}

// blk_rowxfer In: the row was not taken. Bad (not None): its text for
// column BadColumn does not read; else the server refused it (Msgs), and
// the open batch is rolled back.
[[gnu::noinline]] CS_RETCODE RowRefused(CS_BLKDESC* Desc, size_t BadColumn, srv::ConvError Bad, const srv::Messages& Msgs)
{
    // stopped by an attention: what the server said of the row is discarded with it
    if (TakeBulkAttention(Desc, "blk_rowxfer")) return CS_CANCELED;
    const CS_INT Row = Desc->RowNumber + 1;
    if (Bad != srv::ConvError::None)
        return BlkError(Desc, "blk_rowxfer", MsgBulkRow,
                        "Row " + std::to_string(Row) + ", " + ConversionError(Desc->Columns[BadColumn], Bad) + ".",
                        CS_SV_RETRY_FAIL);
    ServerMessages(Desc->Connection, Msgs);
    Desc->BatchRows = 0;
    return BlkError(Desc, "blk_rowxfer", MsgBulkRow,
                    "Row " + std::to_string(Row) + " was refused by the server; the rows of the open batch are rolled back.",
                    CS_SV_RETRY_FAIL);
}

// Sends an In row by Send(BadColumn, Bad): an attention for the connection
// while it goes in stops it (a row waiting for a lock too), and one after it
// takes it back with its batch.
template <typename SendFn>
inline CS_RETCODE SendInRow(CS_BLKDESC* Desc, srv::Messages& Msgs, SendFn&& Send)
{
    CS_CONNECTION* Con = Desc->Connection;
    size_t BadColumn = 0;
    srv::ConvError Bad = srv::ConvError::None;
    Con->BulkRowUnderWay.store(true);
    const bool Sent = Send(BadColumn, Bad);
    Con->BulkRowUnderWay.store(false);
    if (!Sent) return RowRefused(Desc, BadColumn, Bad, Msgs);
    if (!Msgs.empty()) ServerMessages(Con, Msgs);
    ++Desc->RowNumber;
    ++Desc->BatchRows;
    if (TakeBulkAttention(Desc, "blk_rowxfer")) return CS_CANCELED;
    return CS_SUCCEED;
}

// blk_rowxfer In, at the first row after blk_init or a blk_bind: when every
// column is a plain bind, the copy is told where each text lies, and reads
// it there at every row (SendSourcedRow); else the rows go through
// PlainText and ReadColumn.
void PlanSources(CS_BLKDESC* Desc)
{
    static_assert(sizeof(CS_INT) == sizeof(int32_t) && sizeof(CS_SMALLINT) == sizeof(int16_t));
    Desc->SourcesKnown = true;
    Desc->Sourced = false;
    const size_t Columns = Desc->Columns.size();
    if (Columns == 0 || Desc->PlainBinds.size() != Columns) return;
    std::vector<srv::BulkTextSource> Sources(Columns);
    for (size_t I = 0; I < Columns; ++I) {
        const CS_BLKDESC::PlainBind& P = Desc->PlainBinds[I];
        if (!P.Buffer) return;
        Sources[I].Buffer = P.Buffer;
        Sources[I].Length = reinterpret_cast<const int32_t*>(P.Copied);
        Sources[I].Indicator = reinterpret_cast<const int16_t*>(P.Indicator);
        Sources[I].Max = P.Max;
        Sources[I].EndsAtNul = P.NullTerm;
    }
    Desc->Copy->SetTextSources(Sources.data(), Columns);
    Desc->Sourced = true;
}

// How a copy Out fills a column's bind.
enum : unsigned char {
    OutUnbound,          // not at all
    OutPlaced,           // character text the server writes into the buffer when it fits
    OutPlacedNullTerm,   // the same, null-terminated
    OutText,             // the server's text, packed as the format says
    OutValue,            // the column's value, packed into the bind's type
};

// Works out each column's way into its bind for the rows that follow: a
// character bind that Pack fills with the text and nothing else (neither
// padded nor length-prefixed) receives the server's text where it lies.
void PlanOut(CS_BLKDESC* Desc)
{
    const size_t Count = std::min(Desc->Columns.size(), Desc->RowBuf.size());
    Desc->OutWays.assign(Count, BulkOutColumn{});
    Desc->OutPlaces.assign(Count, srv::BulkTextPlace{});
    for (size_t I = 0; I < Count; ++I) {
        const Binding& B = Desc->Binds[I];
        if (!B.Bound) continue;
        const CS_INT T = B.Format.datatype;
        Desc->OutWays[I].Copied = B.Copied;
        Desc->OutWays[I].Indicator = B.Indicator;
        unsigned char& Way = Desc->OutWays[I].Way;
        if (!IsCharFormat(T)) {
            Way = OutValue;
            continue;
        }
        Way = OutText;
        if (T == CS_VARCHAR_TYPE || !B.Buffer || B.Format.maxlength <= 0 ||
            (B.Format.format & (CS_FMT_PADBLANK | CS_FMT_PADNULL)))
            continue;
        const bool NullTerm = (B.Format.format & CS_FMT_NULLTERM) != 0;
        Way = NullTerm ? OutPlacedNullTerm : OutPlaced;
        Desc->OutPlaces[I].Dest = static_cast<char*>(B.Buffer);
        Desc->OutPlaces[I].Room = static_cast<size_t>(B.Format.maxlength) - (NullTerm ? 1 : 0);
    }
}

} // namespace

extern "C" {

CS_RETCODE blk_alloc(CS_CONNECTION* Connection, CS_INT Version, CS_BLKDESC** Desc)
{
    if (!Desc) return CS_FAIL;
    *Desc = nullptr;
    ConnectionCall Call(Connection, "blk_alloc");
    if (!Call) return CS_FAIL;
    if (Version != BLK_VERSION_100 && Version != BLK_VERSION_110)
        return ApiError(Connection, "blk_alloc", MsgBadArgument, "The version is not supported.");
    CS_BLKDESC* D = new CS_BLKDESC;
    D->Connection = Connection;
    D->Version = Version;
    RegisterHandle(D, HandleKind::BlkDesc);
    *Desc = D;
    return CS_SUCCEED;
}

CS_RETCODE blk_drop(CS_BLKDESC* Desc)
{
    // A descriptor that outlived its connection has nobody to take turns with.
    ConnectionCall Call(Desc, "blk_drop");
    if (!Call && !IsLive(Desc, HandleKind::BlkDesc)) return CS_FAIL;
    if (Desc->Copy) {
        // Dropped in the middle of a copy: the open batch is discarded.
        if (Desc->Direction == CS_BLK_IN) Desc->Copy->CancelBatch();
        int64_t Count = 0;
        srv::Messages Msgs;
        Desc->Copy->Done(Count, Msgs);
    }
    if (Call) EndCopy(Desc);
    UnregisterHandle(Desc);
    delete Desc;
    return CS_SUCCEED;
}

CS_RETCODE blk_props(CS_BLKDESC* Desc, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen)
{
    (void)BufLen;
    ConnectionCall Call(Desc, "blk_props");
    if (!Call) return CS_FAIL;
    if (Property != BLK_IDENTITY && Property != BLK_NOAPI_CHK)
        return BlkError(Desc, "blk_props", MsgUnknownProperty, kTextUnknownProperty);
    if (Action == CS_SET) {
        if (!Buffer) return BlkError(Desc, "blk_props", MsgBadArgument, "No buffer.");
        const CS_INT V = *static_cast<CS_INT*>(Buffer);
        if (V != CS_TRUE && V != CS_FALSE) return BlkError(Desc, "blk_props", MsgBadArgument, "The value must be CS_TRUE or CS_FALSE.");
        if (Property == BLK_IDENTITY) Desc->IdentityFromClient = V;
        return CS_SUCCEED;
    }
    if (Action == CS_GET) {
        if (!Buffer) return BlkError(Desc, "blk_props", MsgBadArgument, "No buffer.");
        *static_cast<CS_INT*>(Buffer) = Property == BLK_IDENTITY ? Desc->IdentityFromClient : CS_FALSE;
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    }
    if (Action == CS_CLEAR) {
        if (Property == BLK_IDENTITY) Desc->IdentityFromClient = CS_FALSE;
        return CS_SUCCEED;
    }
    return BlkError(Desc, "blk_props", MsgBadArgument, "Unknown action.");
}

CS_RETCODE blk_init(CS_BLKDESC* Desc, CS_INT Direction, const CS_CHAR* TableName, CS_INT NameLen)
{
    ConnectionCall Call(Desc, "blk_init");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Desc->Connection;
    if (Direction != CS_BLK_IN && Direction != CS_BLK_OUT)
        return BlkError(Desc, "blk_init", MsgBadArgument, "The direction must be CS_BLK_IN or CS_BLK_OUT.");
    std::string Table;
    if (!TableName || !TextArg(TableName, NameLen, Table) || TrimText(Table).empty())
        return BlkError(Desc, "blk_init", MsgBadArgument, "No table name given.");
    if (Desc->Copy) return BlkError(Desc, "blk_init", MsgBadSequence, "A bulk copy is already open on this descriptor.");
    if (!Con->Connected()) return BlkError(Desc, "blk_init", MsgNotConnected, kTextNotConnected);
    if (Con->BulkLogin != CS_TRUE || !Con->Session->BulkLogin())
        return BlkError(Desc, "blk_init", MsgBulkLogin, kTextBulkLogin, CS_SV_CONFIG_FAIL);
    if (Con->Bulk || Con->StreamOwner) return BlkError(Desc, "blk_init", MsgBusy, kTextBusy);
    if (InjectedFailure(Desc, "blk_init", srv::FaultPoint::BlkInit)) return CS_FAIL;
    // An attention marked while no copy was open (as the last one ended) was
    // meant for what ran then: as a command's next routine does, the copy
    // discards it rather than cancel itself at its first row.
    TakeAttention(Con);
    srv::Messages Msgs;
    std::unique_ptr<srv::BulkCopy> Copy = Con->Session->BulkInit(TrimText(Table), Direction == CS_BLK_IN, Msgs);
    ServerMessages(Con, Msgs);
    if (!Copy) return CS_FAIL;
    Desc->Copy = std::move(Copy);
    Desc->Direction = Direction;
    Desc->Table = TrimText(Table);
    Desc->Columns = Desc->Copy->Columns();
    Desc->Binds.assign(Desc->Columns.size(), Binding{});
    Desc->PlainBinds.assign(Desc->Columns.size(), CS_BLKDESC::PlainBind{});
    Desc->Texts.assign(Desc->Columns.size(), srv::BulkText{});
    Desc->RowBuf.resize(Desc->Columns.size());
    Desc->OutWays.clear();
    Desc->SourcesKnown = false;
    Desc->RowNumber = 0;
    Desc->BatchRows = 0;
    Desc->Failed = false;
    Desc->Ended = false;
    Con->Bulk = Desc;
    return CS_SUCCEED;
}

CS_RETCODE blk_describe(CS_BLKDESC* Desc, CS_INT Item, CS_DATAFMT* Format)
{
    ConnectionCall Call(Desc, "blk_describe");
    if (!Call) return CS_FAIL;
    if (!Format) return BlkError(Desc, "blk_describe", MsgBadArgument, "No format given.");
    if (!Desc->Copy) return BlkError(Desc, "blk_describe", MsgBadSequence, "blk_init() must be called first.");
    if (Item < 1 || static_cast<size_t>(Item) > Desc->Columns.size())
        return BlkError(Desc, "blk_describe", MsgBadArgument, "Item " + std::to_string(Item) + " is not a column of the table.");
    if (InjectedFailure(Desc, "blk_describe", srv::FaultPoint::BlkDescribe)) return CS_FAIL;
    const srv::Column& C = Desc->Columns[static_cast<size_t>(Item - 1)];
    DescribeColumn(C, *Format);
    // Text and image are as long as the connection's text size lets them be.
    if (C.Type == srv::DataType::Text || C.Type == srv::DataType::Image) Format->maxlength = TextLimit(Desc->Connection);
    return CS_SUCCEED;
}

CS_RETCODE blk_bind(CS_BLKDESC* Desc, CS_INT Item, CS_DATAFMT* Format, CS_VOID* Buffer, CS_INT* DataLen,
                    CS_SMALLINT* Indicator)
{
    ConnectionCall Call(Desc, "blk_bind");
    if (!Call) return CS_FAIL;
    if (!Desc->Copy) return BlkError(Desc, "blk_bind", MsgBadSequence, "blk_init() must be called first.");
    if (Item < 1 || static_cast<size_t>(Item) > Desc->Columns.size())
        return BlkError(Desc, "blk_bind", MsgBadArgument, "Item " + std::to_string(Item) + " is not a column of the table.");
    Binding& B = Desc->Binds[static_cast<size_t>(Item - 1)];
    CS_BLKDESC::PlainBind& Plain = Desc->PlainBinds[static_cast<size_t>(Item - 1)];
    Desc->OutWays.clear();
    Desc->SourcesKnown = false;
    if (!Buffer) {
        B = Binding{};
        Plain = CS_BLKDESC::PlainBind{};
        return CS_SUCCEED;
    }
    if (!Format) return BlkError(Desc, "blk_bind", MsgBadArgument, "No format given.");
    if (Format->maxlength < 0 && Format->maxlength != CS_UNUSED)
        return BlkError(Desc, "blk_bind", MsgBadArgument, "The maxlength " + std::to_string(Format->maxlength) + " is not valid.");
    if (ServerType(Format->datatype) == srv::DataType::Illegal)
        return BlkError(Desc, "blk_bind", MsgBadArgument, "The datatype " + std::to_string(Format->datatype) + " cannot be bound.");
    if ((IsCharFormat(Format->datatype) || IsBinaryFormat(Format->datatype)) && Format->datatype != CS_VARCHAR_TYPE &&
        Format->datatype != CS_VARBINARY_TYPE && Format->maxlength <= 0)
        return BlkError(Desc, "blk_bind", MsgBadArgument, "A character or binary bind needs a positive maxlength.");
    if (InjectedFailure(Desc, "blk_bind", srv::FaultPoint::BlkBind)) return CS_FAIL;
    B.Bound = true;
    B.Format = *Format;
    B.Buffer = Buffer;
    B.Copied = DataLen;
    B.Indicator = Indicator;
    Plain = PlainBindOf(B, Desc->Columns[static_cast<size_t>(Item - 1)]);
    return CS_SUCCEED;
}

CS_RETCODE blk_rowxfer(CS_BLKDESC* Desc)
{
    ConnectionCall Call(Desc, "blk_rowxfer");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Desc->Connection;
    if (!Desc->Copy) {
        if (Desc->Ended) return CS_END_DATA;
        return BlkError(Desc, "blk_rowxfer", MsgBadSequence, "blk_init() must be called first.");
    }
    if (TakeBulkAttention(Desc, "blk_rowxfer")) return CS_CANCELED;
    srv::Messages Msgs;
    if (Desc->Direction == CS_BLK_IN) {
        if (!Desc->SourcesKnown) PlanSources(Desc);
        if (Desc->Sourced) {
            // every column a plain bind: the copy reads each text where it lies
            return SendInRow(Desc, Msgs, [&](size_t& BadColumn, srv::ConvError& Bad) {
                return Desc->Copy->SendSourcedRow(BadColumn, Bad, Msgs);
            });
        }
        const CS_INT Row = Desc->RowNumber + 1;
        std::string Error;
        std::vector<srv::BulkText>& Texts = Desc->Texts;
        const size_t Columns = Desc->Columns.size();
        const CS_BLKDESC::PlainBind* Plain = Desc->PlainBinds.data();
        // the plain binds up to the first other one in a loop of their own,
        // which calls nothing else; the rest as each is bound
        srv::BulkText* const Given = Texts.data();
        size_t First = 0;
        while (First < Columns && PlainText(Plain[First], Given[First])) ++First;
        for (size_t I = First; I < Columns; ++I) {
            if (PlainText(Plain[I], Texts[I])) continue;
            if (!ReadColumn(Desc, I, Desc->RowBuf[I], Texts[I], Error)) {
                FirstBadText(Desc, Texts, I, Error);
                return BlkError(Desc, "blk_rowxfer", MsgBulkRow, "Row " + std::to_string(Row) + ", " + Error + ".",
                                CS_SV_RETRY_FAIL);
            }
        }
        return SendInRow(Desc, Msgs, [&](size_t& BadColumn, srv::ConvError& Bad) {
            return Desc->Copy->SendRow(Desc->RowBuf, Texts, BadColumn, Bad, Msgs);
        });
    }
    // Out: the next row into the bound buffers: a column bound as character
    // data as the server's text of it (written into the buffer by the server
    // when it fits there and needs nothing more), any other through its value.
    srv::BulkCopy& Copy = *Desc->Copy;
    if (!Copy.NextRow(Msgs)) {
        ServerMessages(Con, Msgs);
        bool Error = false;
        for (const srv::Message& M : Msgs) Error = Error || M.Severity > 10;
        if (Error) return CS_FAIL;
        Desc->Ended = true;
        return CS_END_DATA;
    }
    if (!Msgs.empty()) ServerMessages(Con, Msgs);
    if (TakeBulkAttention(Desc, "blk_rowxfer")) return CS_CANCELED;
    ++Desc->RowNumber;
    if (Desc->OutWays.empty()) PlanOut(Desc);
    const size_t Count = Desc->OutWays.size();
    srv::BulkTextPlace* Places = Desc->OutPlaces.data();
    Copy.RowTexts(Places, Count);
    CS_RETCODE Result = CS_SUCCEED;
    const BulkOutColumn* Ways = Desc->OutWays.data();
    for (size_t I = 0; I < Count; ++I) {
        const BulkOutColumn& Out = Ways[I];
        const int32_t Placed = Places[I].Len;
        if (Placed >= 0) {
            // the text is in the buffer and fits it
            CS_INT Len = Placed;
            if (Out.Way == OutPlacedNullTerm) Places[I].Dest[Len++] = '\0';
            if (Out.Copied) *Out.Copied = Len;
            if (Out.Indicator) *Out.Indicator = 0;
            continue;
        }
        if (Out.Way == OutUnbound) continue;
        const Binding& B = Desc->Binds[I];
        CS_INT Len = 0;
        CS_SMALLINT Ind = 0;
        srv::ConvError E = srv::ConvError::None;
        if (Placed == srv::BulkTextNull) {
            E = PackNull(B.Format, B.Buffer, &Len, &Ind);
        } else if (Out.Way != OutValue) {
            std::string_view Text;
            E = Copy.ColumnText(I, Text) ? PackText(Text, B.Format, B.Buffer, &Len, &Ind)
                                         : PackNull(B.Format, B.Buffer, &Len, &Ind);
        } else {
            Copy.ColumnValue(I, Desc->RowBuf[I]);
            E = Pack(Desc->RowBuf[I], B.Format, B.Buffer, &Len, &Ind);
        }
        if (Out.Copied) *Out.Copied = Len;
        if (Out.Indicator) *Out.Indicator = Ind;
        if (E != srv::ConvError::None) {
            Result = CS_ROW_FAIL;
            BlkError(Desc, "blk_rowxfer", MsgConversion,
                     "Row " + std::to_string(Desc->RowNumber) + ", column '" + Desc->Columns[I].Name + "': " +
                         (E == srv::ConvError::Truncated ? std::string(kTextTruncated) : std::string(srv::ConvErrorText(E))),
                     CS_SV_RETRY_FAIL);
        }
    }
    return Result;
}

CS_RETCODE blk_rowxfer_mult(CS_BLKDESC* Desc, CS_INT* RowCount)
{
    ConnectionCall Call(Desc, "blk_rowxfer_mult");
    if (!Call) return CS_FAIL;
    if (!RowCount) return BlkError(Desc, "blk_rowxfer_mult", MsgBadArgument, "No row count given.");
    if (*RowCount < 0)
        return BlkError(Desc, "blk_rowxfer_mult", MsgBadArgument,
                        "The row count " + std::to_string(*RowCount) + " is not valid.");
    const CS_RETCODE R = blk_rowxfer(Desc);
    *RowCount = R == CS_SUCCEED || R == CS_ROW_FAIL ? 1 : 0;
    return R;
}

CS_RETCODE blk_done(CS_BLKDESC* Desc, CS_INT Type, CS_INT* OutRow)
{
    if (OutRow) *OutRow = 0;
    ConnectionCall Call(Desc, "blk_done");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Desc->Connection;
    if (Type != CS_BLK_BATCH && Type != CS_BLK_ALL && Type != CS_BLK_CANCEL)
        return BlkError(Desc, "blk_done", MsgBadArgument, "The type must be CS_BLK_BATCH, CS_BLK_ALL or CS_BLK_CANCEL.");
    if (!Desc->Copy)
        return BlkError(Desc, "blk_done", MsgBadSequence,
                        Desc->Ended ? "The bulk copy on this descriptor has ended already."
                                    : "No bulk copy is open on this descriptor.");
    // Asked to end the copy, after an attention ended it: the batch open at
    // the attention is not committed.
    if (Type != CS_BLK_CANCEL && TakeBulkAttention(Desc, "blk_done")) return CS_CANCELED;
    srv::Messages Msgs;
    int64_t Count = 0;
    switch (Type) {
    case CS_BLK_BATCH: {
        if (Desc->Direction != CS_BLK_IN) return CS_SUCCEED;
        const bool Ok = Desc->Copy->Batch(Count, Msgs);
        ServerMessages(Con, Msgs);
        Desc->BatchRows = 0;
        if (OutRow) *OutRow = static_cast<CS_INT>(Count);
        return Ok ? CS_SUCCEED : CS_FAIL;
    }
    case CS_BLK_ALL: {
        const bool Ok = Desc->Copy->Done(Count, Msgs);
        ServerMessages(Con, Msgs);
        if (OutRow) *OutRow = static_cast<CS_INT>(Count);
        Desc->Ended = true;
        EndCopy(Desc);
        return Ok ? CS_SUCCEED : CS_FAIL;
    }
    default:
        // an attention marked meanwhile asked for what this does
        TakeAttention(Con);
        CancelCopy(Desc);
        return CS_SUCCEED;
    }
}

} // extern "C"
