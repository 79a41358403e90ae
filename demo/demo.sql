-- The demo database: a small shop with customers, products and orders.
-- Run by demo/prepare through isql; the data files beside this script
-- (made by demo/make-data) hold the customers and the orders for bulk copy In.

use master
go
create database demo
go
use demo
go

create table customers (
    customer_id   int           not null primary key,
    name          varchar(60)   not null,
    city          varchar(40)   not null,
    country       char(2)       not null,
    email         varchar(80)   null,
    credit_limit  money         not null,
    created       datetime      not null,
    active        bit           not null,
    notes         text          null
)
go

create table products (
    product_id    int           identity,
    sku           char(8)       not null,
    name          varchar(60)   not null,
    category      varchar(20)   not null,
    unit_price    money         not null,
    weight_kg     numeric(8,3)  not null,
    in_stock      int           not null,
    discontinued  bit           not null,
    description   text          null
)
go
create unique index products_sku on products (sku)
go

create table orders (
    order_id      int           identity,
    customer_id   int           not null,
    product_id    int           not null,
    quantity      smallint      not null,
    unit_price    money         not null,
    discount      numeric(5,2)  not null,
    ordered       datetime      not null,
    shipped       datetime      null,
    paid          bit           not null,
    comment       varchar(200)  null
)
go
create index orders_customer on orders (customer_id)
go

-- The products are few enough to live here; customers and orders come in
-- through bulk copy from customers.dat and orders.dat.
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('HW-00101', 'Claw hammer 16 oz', 'hardware', 18.95, 0.680, 240, 0, 'Steel head, fibreglass handle.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('HW-00102', 'Screwdriver set, 6 pieces', 'hardware', 24.50, 0.540, 130, 0, 'Slotted and cross heads in a roll-up case.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('HW-00103', 'Adjustable wrench 10"', 'hardware', 15.75, 0.410, 85, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('HW-00104', 'Tape measure 5 m', 'hardware', 9.99, 0.220, 410, 0, 'Locking blade, belt clip.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('HW-00105', 'Wood screws, box of 200', 'hardware', 7.25, 0.900, 1200, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('HW-00106', 'Spirit level 60 cm', 'hardware', 21.40, 0.750, 0, 1, 'Replaced by HW-00116.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('HW-00116', 'Spirit level 60 cm, magnetic', 'hardware', 26.90, 0.780, 64, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('GD-00201', 'Garden hose 25 m', 'garden', 32.00, 3.100, 75, 0, 'Kink resistant, with spray nozzle.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('GD-00202', 'Pruning shears', 'garden', 19.95, 0.260, 150, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('GD-00203', 'Potting soil 40 l', 'garden', 8.49, 14.500, 300, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('GD-00204', 'Watering can 10 l', 'garden', 12.30, 0.850, 95, 0, 'Galvanised steel.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('GD-00205', 'Bird feeder', 'garden', 14.00, 0.600, 0, 1, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('KT-00301', 'Chef''s knife 20 cm', 'kitchen', 49.00, 0.230, 60, 0, 'Forged stainless steel.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('KT-00302', 'Cast iron pan 28 cm', 'kitchen', 39.90, 2.700, 44, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('KT-00303', 'Cutting board, oak', 'kitchen', 27.50, 1.400, 80, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('KT-00304', 'Espresso cups, set of 4', 'kitchen', 16.80, 0.520, 120, 0, 'Porcelain, dishwasher safe.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('KT-00305', 'Kitchen scale', 'kitchen', 22.95, 0.950, 70, 0, 'Reads to 1 g up to 5 kg.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('OF-00401', 'Notebook A5, squared', 'office', 3.20, 0.180, 2500, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('OF-00402', 'Ballpoint pens, blue, 10', 'office', 4.75, 0.090, 1800, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('OF-00403', 'Desk lamp, LED', 'office', 34.00, 1.100, 55, 0, 'Dimmable, warm white.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('OF-00404', 'Stapler', 'office', 11.60, 0.330, 210, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('OF-00405', 'Filing box, cardboard', 'office', 2.95, 0.400, 900, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('EL-00501', 'Extension cord 3 m', 'electrical', 12.99, 0.480, 310, 0, 'Three sockets, switch.')
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('EL-00502', 'LED bulb E27, 9 W', 'electrical', 3.49, 0.060, 5000, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('EL-00503', 'Batteries AA, 8 pack', 'electrical', 6.90, 0.190, 1400, 0, null)
insert products (sku, name, category, unit_price, weight_kg, in_stock, discontinued, description)
    values ('EL-00504', 'Torch, rechargeable', 'electrical', 29.00, 0.310, 0, 1, 'Superseded.')
go

select count(*) from products
go
