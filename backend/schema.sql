-- Pawlane cloud schema. Apply it to your Supabase project (SQL editor or psql) as the
-- project owner. Applying it again is harmless: it only adds what is missing and
-- replaces functions, policies and the trigger with their current versions.

create schema if not exists private;
revoke all on schema private from public;
grant usage on schema private to authenticated;

-- Tables ------------------------------------------------------------------------------

create table if not exists public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  display_name text not null,
  friend_code text not null unique,
  created_at timestamptz not null default now()
);

create table if not exists public.pets (
  id uuid primary key,
  owner_id uuid not null references public.profiles (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 100),
  schema_version integer not null default 1,
  design jsonb not null check (jsonb_typeof(design) = 'object' and octet_length(design::text) <= 32768),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists pets_owner_id_idx on public.pets (owner_id);

create table if not exists public.friendships (
  user_a uuid not null references public.profiles (id) on delete cascade,
  user_b uuid not null references public.profiles (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (user_a, user_b),
  check (user_a <> user_b)
);
-- One row per pair, whichever way round it was stored.
create unique index if not exists friendships_pair_idx
  on public.friendships (least(user_a, user_b), greatest(user_a, user_b));
create index if not exists friendships_user_b_idx on public.friendships (user_b);

create or replace function private.touch_updated_at() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
begin
  new.updated_at := pg_catalog.now();
  return new;
end
$$;

drop trigger if exists pets_touch_updated_at on public.pets;
create trigger pets_touch_updated_at before update on public.pets
  for each row execute function private.touch_updated_at();

-- Profiles for new accounts ---------------------------------------------------------

-- Every function below pins its search_path to pg_catalog, then pg_temp, and names
-- tables, types and functions with their schema: with an empty path PostgreSQL still
-- looks up type names in the session's temporary schema first, where any caller can
-- plant a domain whose check then runs as the function's owner.

-- 32 characters without 0/O and 1/I, so a code read aloud or retyped stays unambiguous,
-- and 32 divides 256, so every character is equally likely.
create or replace function private.new_friend_code() returns pg_catalog.text
language plpgsql volatile set search_path = pg_catalog, pg_temp as $$
declare
  alphabet constant pg_catalog.text := 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
  bytes pg_catalog.bytea;
  candidate pg_catalog.text;
  i pg_catalog.int4;
begin
  loop
    bytes := pg_catalog.uuid_send(pg_catalog.gen_random_uuid());
    candidate := '';
    -- Bytes 6 and 8 carry the UUID's version and variant bits; skip them.
    foreach i in array array[0, 1, 2, 3, 4, 5, 7, 9] loop
      candidate := candidate operator(pg_catalog.||)
        pg_catalog.substr(alphabet, (pg_catalog.get_byte(bytes, i) operator(pg_catalog.%) 32) operator(pg_catalog.+) 1, 1);
    end loop;
    exit when not exists (select 1 from public.profiles p where p.friend_code operator(pg_catalog.=) candidate);
  end loop;
  return candidate;
end
$$;

create or replace function private.display_name_for(meta pg_catalog.jsonb, email pg_catalog.text)
returns pg_catalog.text
language sql immutable set search_path = pg_catalog, pg_temp as $$
  select pg_catalog.left(coalesce(
    nullif(pg_catalog.btrim(meta operator(pg_catalog.->>) 'display_name'), ''),
    nullif(pg_catalog.btrim(meta operator(pg_catalog.->>) 'full_name'), ''),
    nullif(pg_catalog.btrim(meta operator(pg_catalog.->>) 'name'), ''),
    nullif(pg_catalog.btrim(pg_catalog.split_part(coalesce(email, ''), '@', 1)), ''),
    'Friend'), 60)
$$;

-- Anyone can ask for a sign-in mail to any address and attach metadata to the account it
-- creates, so a profile only comes into being once the address is confirmed. Metadata
-- names it only when an identity provider vouched for the account as it was created;
-- an e-mail account is named after its address alone, because its metadata was written
-- before anyone proved they own it (or, with confirmation switched off, never).
create or replace function private.create_profile() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  if new.email_confirmed_at is null then
    return new;
  end if;
  insert into public.profiles (id, display_name, friend_code)
  values (new.id,
          private.display_name_for(
            case when tg_op operator(pg_catalog.=) 'INSERT'
                      and coalesce(new.raw_app_meta_data operator(pg_catalog.->>) 'provider', 'email')
                          operator(pg_catalog.<>) 'email'
                 then new.raw_user_meta_data
                 else '{}'::pg_catalog.jsonb end,
            new.email),
          private.new_friend_code())
  on conflict (id) do nothing;
  return new;
end
$$;

drop trigger if exists pawlane_create_profile on auth.users;
create trigger pawlane_create_profile after insert on auth.users
  for each row execute function private.create_profile();
drop trigger if exists pawlane_profile_on_confirm on auth.users;
create trigger pawlane_profile_on_confirm after update of email_confirmed_at on auth.users
  for each row when (old.email_confirmed_at is null and new.email_confirmed_at is not null)
  execute function private.create_profile();

-- Confirmed accounts made before the schema was applied get their profile now.
do $$
declare
  u record;
begin
  for u in select au.id, au.raw_user_meta_data, au.email from auth.users au
           where au.email_confirmed_at is not null
             and not exists (select 1 from public.profiles p where p.id = au.id) loop
    insert into public.profiles (id, display_name, friend_code)
    values (u.id, private.display_name_for(u.raw_user_meta_data, u.email),
            private.new_friend_code());
  end loop;
end
$$;

-- Pets -------------------------------------------------------------------------------

-- The app uploads every custom pet of a user; nobody designs anywhere near this many,
-- and the cap keeps one account from filling the table.
create or replace function private.limit_pets_per_owner() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  max_pets constant pg_catalog.int4 := 200;
begin
  -- One owner's inserts queue here, so two batches cannot both squeeze under the cap.
  -- An upsert over an existing pet passes through here too; it adds nothing.
  if exists (select 1 from public.pets p where p.id operator(pg_catalog.=) new.id
             and p.owner_id operator(pg_catalog.=) new.owner_id) then
    return new;
  end if;
  perform pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(new.owner_id::pg_catalog.text));
  if (select pg_catalog.count(*) from public.pets p where p.owner_id operator(pg_catalog.=) new.owner_id)
     operator(pg_catalog.>=) max_pets then
    raise exception 'You can keep at most % pets in the cloud.', max_pets;
  end if;
  return new;
end
$$;

drop trigger if exists pets_limit_per_owner on public.pets;
create trigger pets_limit_per_owner before insert or update of owner_id on public.pets
  for each row execute function private.limit_pets_per_owner();

-- Row-level security ------------------------------------------------------------------

-- Run as their owner so the policies below can read friendships without recursing into
-- the friendships policy; both answer for the caller only.
drop function if exists private.friend_ids(pg_catalog.uuid) cascade;
create or replace function private.friend_ids() returns setof pg_catalog.uuid
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select case when f.user_a operator(pg_catalog.=) auth.uid() then f.user_b else f.user_a end
  from public.friendships f
  where auth.uid() in (f.user_a, f.user_b)
$$;

-- Each friend shows the caller at most this many pets, the first by id, which are the
-- ones the app keeps of each friend anyway; so a friend with many pets (under ids of
-- their choosing) cannot push other friends' pets out of the app's 60-row query.
create or replace function private.shared_pet_ids() returns setof pg_catalog.uuid
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select shown.id
  from private.friend_ids() as friend(id)
  cross join lateral (
    select p.id from public.pets p
    where p.owner_id operator(pg_catalog.=) friend.id
    order by p.id
    limit 3) shown
$$;
revoke all on all functions in schema private from public;
grant execute on function private.friend_ids() to authenticated;
grant execute on function private.shared_pet_ids() to authenticated;

alter table public.profiles enable row level security;
alter table public.pets enable row level security;
alter table public.friendships enable row level security;

revoke all on public.profiles, public.pets, public.friendships from anon, authenticated;
grant select on public.profiles to authenticated;
grant select, insert, update, delete on public.pets to authenticated;
grant select, delete on public.friendships to authenticated;

drop policy if exists "profiles of self and friends" on public.profiles;
create policy "profiles of self and friends" on public.profiles
  for select to authenticated
  using (id = (select auth.uid())
         or id in (select private.friend_ids()));

drop policy if exists "friendships of the user" on public.friendships;
create policy "friendships of the user" on public.friendships
  for select to authenticated
  using ((select auth.uid()) in (user_a, user_b));

drop policy if exists "users end their own friendships" on public.friendships;
create policy "users end their own friendships" on public.friendships
  for delete to authenticated
  using ((select auth.uid()) in (user_a, user_b));

drop policy if exists "pets of self and friends" on public.pets;
create policy "pets of self and friends" on public.pets
  for select to authenticated
  using (owner_id = (select auth.uid())
         or id in (select private.shared_pet_ids()));

drop policy if exists "owners add pets" on public.pets;
create policy "owners add pets" on public.pets
  for insert to authenticated
  with check (owner_id = (select auth.uid()));

drop policy if exists "owners change pets" on public.pets;
create policy "owners change pets" on public.pets
  for update to authenticated
  using (owner_id = (select auth.uid()))
  with check (owner_id = (select auth.uid()));

drop policy if exists "owners delete pets" on public.pets;
create policy "owners delete pets" on public.pets
  for delete to authenticated
  using (owner_id = (select auth.uid()));

-- Procedures --------------------------------------------------------------------------

-- Failed friend-code attempts, so codes cannot be guessed by trying them all; rows older
-- than the window are pruned by the next attempt.
create table if not exists private.friend_code_attempts (
  user_id uuid not null references auth.users (id) on delete cascade,
  tried_at timestamptz not null default now()
);
create index if not exists friend_code_attempts_user_idx
  on private.friend_code_attempts (user_id, tried_at);
create index if not exists friend_code_attempts_time_idx on private.friend_code_attempts (tried_at);
revoke all on private.friend_code_attempts from public, anon, authenticated;

create or replace function public.redeem_friend_code(code pg_catalog.text)
returns table (friend_id pg_catalog.uuid, friend_name pg_catalog.text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  max_failures constant pg_catalog.int4 := 10;
  window_length constant pg_catalog.interval := '1 hour';
  me pg_catalog.uuid := auth.uid();
  typed pg_catalog.text := pg_catalog.btrim(redeem_friend_code.code, E' \t\r\n');
  friend public.profiles%rowtype;
begin
  if me is null then
    raise exception 'Sign in to add friends.' using errcode = '42501';
  end if;
  delete from private.friend_code_attempts a
    where a.tried_at operator(pg_catalog.<) (pg_catalog.now() operator(pg_catalog.-) window_length);
  if (select pg_catalog.count(*) from private.friend_code_attempts a
      where a.user_id operator(pg_catalog.=) me) operator(pg_catalog.>=) max_failures then
    raise exception 'Too many friend codes tried. Try again in an hour.';
  end if;
  select * into friend from public.profiles p
    where p.friend_code operator(pg_catalog.=) pg_catalog.upper(typed);
  if not found then
    -- Raising would roll the attempt back with everything else: record it, and fail the
    -- request through the response status instead (the transaction commits).
    insert into private.friend_code_attempts (user_id) values (me);
    perform pg_catalog.set_config('response.status', '400', true);
    return;
  end if;
  if friend.id operator(pg_catalog.=) me then
    raise exception 'That is your own friend code.';
  end if;
  insert into public.friendships (user_a, user_b) values (me, friend.id)
    on conflict do nothing;
  return query select friend.id, friend.display_name;
end
$$;
revoke all on function public.redeem_friend_code(pg_catalog.text) from public, anon;
grant execute on function public.redeem_friend_code(pg_catalog.text) to authenticated;

create or replace function public.delete_account() returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  me pg_catalog.uuid := auth.uid();
begin
  if me is null then
    raise exception 'Sign in to delete your account.' using errcode = '42501';
  end if;
  delete from public.pets p where p.owner_id operator(pg_catalog.=) me;
  delete from public.friendships f where me in (f.user_a, f.user_b);
  delete from public.profiles p where p.id operator(pg_catalog.=) me;
  delete from auth.users u where u.id operator(pg_catalog.=) me;
end
$$;
revoke all on function public.delete_account() from public, anon;
grant execute on function public.delete_account() to authenticated;
