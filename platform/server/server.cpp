// server/server.cpp — server directories and logins (placeholder).
#include "server/server.h"
#include "server/session.h"

namespace srv {

class ServerImpl {
public:
    std::string Name, Directory;
    int32_t LockTimeout = 5000;
};

Server::Server(std::unique_ptr<ServerImpl> Impl) : FImpl(std::move(Impl)) {}
Server::~Server() = default;

bool Server::Create(const std::string&, const std::string&, std::string& Error) {
    Error = "not implemented";
    return false;
}
bool Server::Exists(const std::string&) { return false; }
std::shared_ptr<Server> Server::Open(const std::string&, std::string& Error) {
    Error = "not implemented";
    return nullptr;
}
const std::string& Server::Name() const { return FImpl->Name; }
const std::string& Server::Directory() const { return FImpl->Directory; }
std::unique_ptr<Session> Server::Login(const LoginInfo&, Messages&) { return nullptr; }
void Server::SetLockTimeout(int32_t Milliseconds) { FImpl->LockTimeout = Milliseconds; }
int32_t Server::LockTimeout() const { return FImpl->LockTimeout; }
void Server::InjectFault(const Fault&) {}
void Server::ClearFaults() {}
bool Server::AddLogin(const std::string&, const std::string&, const std::string&, std::string&) { return false; }
bool Server::DropLogin(const std::string&, std::string&) { return false; }
bool Server::CreateDatabase(const std::string&, std::string&) { return false; }
bool Server::DropDatabase(const std::string&, std::string&) { return false; }
std::vector<std::string> Server::Databases() const { return {}; }

} // namespace srv
