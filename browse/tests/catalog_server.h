// A temporary embedded server with two databases whose catalogs hold one
// object of each kind the browser lists, made by SQL as a person would.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/live_server.h"

namespace tarnix::testing {

// The catalog is built in the constructor, so each test that derives from it starts with the full
// set of objects already in place.
class CatalogServer : public LiveServer {
public:
    CatalogServer() {
        octest::Client C;
        // On a failed connect this records a non-fatal failure and returns with the catalog left
        // empty. The tests that follow then fail on their checks rather than crash.
        if (C.Connect(Server) != CS_SUCCEED) {
            ADD_FAILURE() << "cannot connect to the temporary server";
            return;
        }
        // Order matters: the databases and the login come first because later batches use them.
        // Each "use" switches the session, so the objects after it land in that database. The last
        // "use master" leaves the session where it started. Each statement goes as a batch of its
        // own, since create view, procedure, trigger and rule must each begin their batch.
        const std::vector<std::string> Batches = {
            "create database salesdb",
            "create database hrdb",
            "exec sp_addlogin 'clerk', 'secret1'",
            "use salesdb",
            "create table orders (id int not null, amount money null)",
            "create index ix_orders_amount on orders (amount)",
            "create view big_orders as select id from orders where amount > 100",
            "create procedure list_orders as select id from orders",
            "create trigger orders_ins on orders for insert as print 'inserted'",
            "create rule positive as @v > 0",
            "exec sp_addtype 'amount_t', 'money'",
            "exec sp_addgroup 'clerks'",
            "exec sp_adduser 'clerk', 'clerk', 'clerks'",
            "use hrdb",
            "create table staff (name varchar(30) not null, hired datetime null)",
            "create unique index ix_staff_name on staff (name)",
            "create table depts (id int not null, title varchar(20) null, constraint depts_pk primary key (id))",
            "create view staff_names as select name from staff",
            "create procedure add_staff @name varchar(30) as insert staff (name) values (@name)",
            "create trigger staff_del on staff for delete as print 'deleted'",
            "create rule short_name as datalength(@v) < 31",
            "exec sp_addtype 'name_t', 'varchar(30)'",
            "exec sp_addgroup 'hr'",
            "exec sp_adduser 'clerk', 'hrclerk', 'hr'",
            "use master",
        };
        for (const auto& Batch : Batches) {
            C.Rows(Batch);
            // Only messages above severity 10 count as errors, and each names its batch.
            // Informational output is ignored, and the loop carries on after a failure.
            for (const auto& M : C.ServerMessages())
                if (M.severity > 10) ADD_FAILURE() << Batch << ": " << M.text;
        }
    }
};

} // namespace tarnix::testing
