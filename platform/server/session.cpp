// server/session.cpp — sessions (placeholder).
#include "server/session.h"

namespace srv {

class SessionImpl {
public:
    std::vector<Column> Cols;
    Row CurRow;
    ComputeInfo Compute;
    std::vector<ComputeInfo> Computes;
    std::vector<int32_t> OrderBy;
    Message Msg;
    DoneInfo Done;
    std::string Db = "master", User;
    Token Cur = Token::None;
};

Session::Session(std::unique_ptr<SessionImpl> Impl) : FImpl(std::move(Impl)) {}
Session::~Session() = default;
void Session::ExecuteLanguage(std::string_view, const Params&) {}
void Session::ExecuteRpc(const std::string&, const Params&) {}
void Session::DynamicPrepare(const std::string&, std::string_view) {}
void Session::DynamicDescribeInput(const std::string&) {}
void Session::DynamicDescribeOutput(const std::string&) {}
void Session::DynamicExecute(const std::string&, const Params&) {}
void Session::DynamicDealloc(const std::string&) {}
void Session::CursorDeclare(const std::string&, std::string_view, bool, const std::vector<std::string>&, const std::string&) {}
void Session::CursorSetRows(const std::string&, int32_t) {}
void Session::CursorOpen(const std::string&, const Params&) {}
void Session::CursorFetch(const std::string&) {}
void Session::CursorUpdate(const std::string&, const std::string&, std::string_view, const Params&) {}
void Session::CursorDelete(const std::string&, const std::string&) {}
void Session::CursorClose(const std::string&, bool) {}
void Session::CursorDealloc(const std::string&) {}
uint32_t Session::CursorState(const std::string&) const { return CursorNone; }
Token Session::Next() { return Token::None; }
Token Session::Current() const { return FImpl->Cur; }
bool Session::Pending() const { return false; }
const std::vector<Column>& Session::Columns() const { return FImpl->Cols; }
const Row& Session::CurrentRow() const { return FImpl->CurRow; }
const ComputeInfo& Session::CurrentCompute() const { return FImpl->Compute; }
const std::vector<ComputeInfo>& Session::Computes() const { return FImpl->Computes; }
const std::vector<int32_t>& Session::OrderByColumns() const { return FImpl->OrderBy; }
bool Session::IsCursorResult() const { return false; }
int32_t Session::ReturnStatus() const { return 0; }
const srv::Message& Session::CurrentMessage() const { return FImpl->Msg; }
const DoneInfo& Session::CurrentDone() const { return FImpl->Done; }
void Session::Cancel() {}
void Session::SetOption(Option, int32_t) {}
int32_t Session::GetOption(Option) const { return 0; }
const std::string& Session::Database() const { return FImpl->Db; }
const std::string& Session::UserName() const { return FImpl->User; }
int32_t Session::TranCount() const { return 0; }
int32_t Session::Spid() const { return 1; }
bool Session::BulkLogin() const { return false; }
std::unique_ptr<BulkCopy> Session::BulkInit(const std::string&, bool, Messages&) { return nullptr; }

} // namespace srv
