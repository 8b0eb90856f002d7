// The local backend driven by the official JavaScript client: every call the app makes,
// and the refusals, must read the way they read against a hosted project.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';

const env = Object.fromEntries(
  readFileSync(process.env.PAWLANE_BACKEND_ENV, 'utf8')
    .split('\n')
    .filter((line) => line.includes('='))
    .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
);
const BASE = env.PAWLANE_SUPABASE_URL;
const KEY = env.PAWLANE_SUPABASE_KEY;
const CALLBACK = 'pawlane://auth-callback';
const { createClient } = createRequire(`${process.env.COMPAT_MODULES}/`)('@supabase/supabase-js');

function memoryStorage() {
  const items = new Map();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
}

// One computer: its own session storage, PKCE as the app uses it, no timers.
function computer(options = {}) {
  return createClient(BASE, KEY, {
    auth: { flowType: 'pkce', storage: memoryStorage(), autoRefreshToken: false, detectSessionInUrl: false },
    ...options,
  });
}

const run = `${process.pid}${Date.now()}`;
let counter = 0;
const address = (name) => `${name}.${run}.${++counter}@example.com`;

async function mailbox(email) {
  return (await fetch(`${BASE}/_test/mailbox?email=${encodeURIComponent(email)}`)).json();
}

async function configure(settings) {
  const answer = await fetch(`${BASE}/_test/config`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(settings),
  });
  return answer.json();
}

// Runs body with the gateway's settings changed, restoring them afterwards.
async function withSettings(settings, body) {
  const saved = await configure({});
  await configure(settings);
  try {
    await body();
  } finally {
    await configure(saved);
  }
}

async function signInByCode(sb, email) {
  const sent = await sb.auth.signInWithOtp({ email, options: { emailRedirectTo: CALLBACK, shouldCreateUser: true } });
  assert.equal(sent.error, null);
  const verified = await sb.auth.verifyOtp({ email, token: (await mailbox(email)).code, type: 'email' });
  assert.equal(verified.error, null);
  return verified.data.session;
}

function events(sb) {
  const seen = [];
  sb.auth.onAuthStateChange((event) => seen.push(event));
  return seen;
}

const upper = (id) => id.toUpperCase();

test('sign-in by code, refresh and global sign-out', async () => {
  const email = address('code');
  const laptop = computer();
  const seen = events(laptop);
  const session = await signInByCode(laptop, email);
  assert.equal(session.user.email, email);
  assert.ok(seen.includes('SIGNED_IN'));

  const refreshed = await laptop.auth.refreshSession();
  assert.equal(refreshed.error, null);
  assert.notEqual(refreshed.data.session.refresh_token, session.refresh_token);
  assert.ok(seen.includes('TOKEN_REFRESHED'));

  const desktop = computer();
  const other = await signInByCode(desktop, email);
  assert.equal((await laptop.auth.signOut({ scope: 'global' })).error, null);
  assert.ok(seen.includes('SIGNED_OUT'));
  assert.equal((await laptop.auth.getSession()).data.session, null);

  const late = await computer().auth.refreshSession({ refresh_token: other.refresh_token });
  assert.equal(late.error.name, 'AuthApiError');
  assert.equal(late.error.status, 400);
  assert.equal(late.error.code, 'refresh_token_not_found');
});

test('sign-in by link completes the PKCE exchange once', async () => {
  const email = address('link');
  const sb = computer();
  assert.equal((await sb.auth.signInWithOtp({ email, options: { emailRedirectTo: CALLBACK } })).error, null);
  const opened = await fetch((await mailbox(email)).link, { redirect: 'manual' });
  assert.equal(opened.status, 303);
  const location = opened.headers.get('location');
  assert.ok(location.startsWith(`${CALLBACK}?code=`), location);
  const code = new URL(location).searchParams.get('code');

  const exchanged = await sb.auth.exchangeCodeForSession(code);
  assert.equal(exchanged.error, null);
  assert.equal(exchanged.data.session.user.email, email);

  const again = computer();
  await again.auth.signInWithOtp({ email: address('verifier'), options: { emailRedirectTo: CALLBACK } });
  const reused = await again.auth.exchangeCodeForSession(code);
  assert.equal(reused.error.status, 404);
  assert.equal(reused.error.code, 'flow_state_not_found');
});

test("the app's queries and both procedures", async () => {
  const me = computer();
  const pal = computer();
  const myId = upper((await signInByCode(me, address('me'))).user.id);
  const palId = upper((await signInByCode(pal, address('pal'))).user.id);

  // Q1, single object.
  const palProfile = await pal.from('profiles').select('*').eq('id', palId).single();
  assert.equal(palProfile.error, null);
  assert.equal(upper(palProfile.data.id), palId);

  // Q8.
  const redeemed = await me.rpc('redeem_friend_code', { code: palProfile.data.friend_code });
  assert.equal(redeemed.error, null);
  assert.equal(upper(redeemed.data[0].friend_id), palId);
  assert.equal(redeemed.data[0].friend_name, palProfile.data.display_name);

  // Q2, Q3.
  const names = await me.from('profiles').select('*').order('id', { ascending: true, nullsFirst: false });
  assert.deepEqual(names.data.map((p) => upper(p.id)).sort(), [myId, palId].sort());
  const friendships = await me.from('friendships').select('*').order('user_a', { ascending: true, nullsFirst: false });
  assert.equal(friendships.data.length, 1);

  // Q5: an array inserts (201), one object merges (200).
  const pets = ['1', '2'].map((n) => ({
    id: `${myId.slice(0, 24)}00000000000${n}`,
    name: `Pip ${n}`,
    design: { id: `local-${n}`, name: `Pip ${n}`, base: 'cat' },
    owner_id: myId,
    schema_version: 1,
  }));
  const inserted = await me.from('pets').upsert(pets).select();
  assert.equal(inserted.error, null);
  assert.equal(inserted.status, 201);
  const merged = await me.from('pets').upsert(pets[0]).select();
  assert.equal(merged.status, 200);

  // Q4 as the friend.
  const visible = await pal.from('pets').select('*').neq('owner_id', palId)
    .order('id', { ascending: true, nullsFirst: false }).limit(60);
  assert.equal(visible.error, null);
  assert.deepEqual(visible.data.map((p) => p.name), ['Pip 1', 'Pip 2']);

  // Q6 by the friend deletes nothing; by the owner, with the owner filter, it does.
  const foreign = await pal.from('pets').delete().eq('id', pets[0].id).select();
  assert.deepEqual(foreign.data, []);
  const own = await me.from('pets').delete().eq('id', pets[0].id).eq('owner_id', myId).select();
  assert.equal(own.data.length, 1);

  // Q7 with lower-case ids.
  const [a, b] = [myId.toLowerCase(), palId.toLowerCase()];
  const unfriended = await pal.from('friendships').delete()
    .or(`and(user_a.eq.${a},user_b.eq.${b}),and(user_a.eq.${b},user_b.eq.${a})`).select();
  assert.equal(unfriended.data.length, 1);

  // Q9, then the own profile is gone.
  const deleted = await me.rpc('delete_account');
  assert.equal(deleted.error, null);
  assert.equal(deleted.status, 204);
  const gone = await me.from('profiles').select('*').eq('id', myId).single();
  assert.equal(gone.status, 406);
  assert.equal(gone.error.code, 'PGRST116');
  assert.equal(gone.error.message, 'Cannot coerce the result to a single JSON object');
  assert.equal(gone.error.details, 'The result contains 0 rows');
});

test('errors read as the hosted service writes them', async () => {
  const sb = computer();
  const email = address('errors');
  const session = await signInByCode(sb, email);

  const wrong = await computer().auth.verifyOtp({ email, token: '000000', type: 'email' });
  assert.equal(wrong.error.name, 'AuthApiError');
  assert.equal(wrong.error.status, 403);
  assert.equal(wrong.error.code, 'otp_expired');

  const table = await sb.from('no_such_table').select('*');
  assert.equal(table.status, 404);
  assert.equal(table.error.code, 'PGRST205');
  const unknown = await sb.from('pets').select('colour');
  assert.equal(unknown.status, 400);
  assert.equal(unknown.error.code, '42703');
  assert.equal(unknown.error.message, 'column pets.colour does not exist');
  const column = await sb.from('pets').insert({ id: randomUUID(), colour: 'red' });
  assert.equal(column.status, 400);
  assert.equal(column.error.code, 'PGRST204');

  // A GET or PATCH on a procedure is refused, never read as success.
  const get = await sb.rpc('delete_account', {}, { get: true });
  assert.equal(get.status, 405);
  assert.equal(get.error.code, '25006');
  const patch = await sb.from('rpc/delete_account').update({});
  assert.equal(patch.status, 405);
  assert.equal(patch.error.code, 'PGRST101');
  assert.equal((await sb.auth.getUser()).data.user.id, session.user.id);

  const id = upper(session.user.id);
  const pets = [1, 2, 3, 4, 5].map((n) => ({
    id: `${id.slice(0, 24)}00000000000${n}`, name: `P${n}`, design: {}, owner_id: id, schema_version: 1,
  }));
  assert.equal((await sb.from('pets').insert(pets)).error, null);
  const page = await sb.from('pets').select('id', { count: 'exact' }).eq('owner_id', id).order('id').range(1, 2);
  assert.equal(page.status, 206);
  assert.equal(page.count, 5);
  assert.equal(page.data.length, 2);
});

test('auth limits answer 429 with their codes', async () => {
  await withSettings({ verify_rate_limit: 3, email_send_interval: 60 }, async () => {
    const email = address('limits');
    const sb = computer();
    assert.equal((await sb.auth.signInWithOtp({ email })).error, null);
    const resend = await sb.auth.signInWithOtp({ email });
    assert.equal(resend.error.status, 429);
    assert.equal(resend.error.code, 'over_email_send_rate_limit');

    const { code } = await mailbox(email);
    for (let i = 0; i < 3; i++) {
      const miss = await sb.auth.verifyOtp({ email, token: code === '000000' ? '111111' : '000000', type: 'email' });
      assert.equal(miss.error.code, 'otp_expired');
    }
    const limited = await sb.auth.verifyOtp({ email, token: code, type: 'email' });
    assert.equal(limited.error.status, 429);
    assert.equal(limited.error.code, 'over_request_rate_limit');
  });
});

test('friend codes cannot be guessed', async () => {
  const guesser = computer();
  const target = computer();
  await signInByCode(guesser, address('guesser'));
  const targetId = (await signInByCode(target, address('target'))).user.id;
  const code = (await target.from('profiles').select('*').eq('id', targetId).single()).data.friend_code;
  for (let i = 0; i < 10; i++) {
    const miss = await guesser.rpc('redeem_friend_code', { code: `NOPE${i}` });
    assert.equal(miss.status, 400);
    assert.ok(miss.error);
  }
  const refused = await guesser.rpc('redeem_friend_code', { code });
  assert.equal(refused.status, 400);
  assert.equal(refused.error.code, 'P0001');
  assert.match(refused.error.message, /Too many/);
});

test('hostile bodies are refused and the backend keeps serving', async () => {
  const sb = computer();
  const session = await signInByCode(sb, address('bodies'));
  const id = upper(session.user.id);
  let deep = {};
  for (let i = 0; i < 1000; i++) deep = { d: deep };

  const nested = await sb.from('pets').insert({ id: `${id.slice(0, 24)}000000000009`, name: 'Deep', design: deep,
    owner_id: id, schema_version: 1 });
  assert.equal(nested.status, 400);
  assert.equal(nested.error.code, 'PGRST102');
  const otp = await computer().auth.signInWithOtp({ email: address('deep'), options: { data: deep } });
  assert.equal(otp.error.status, 400);
  assert.equal(otp.error.code, 'bad_json');

  const huge = await sb.from('pets').insert({ id: `${id.slice(0, 24)}000000000008`, name: 'Huge',
    design: { x: 'a'.repeat(2 << 20) }, owner_id: id, schema_version: 1 });
  assert.equal(huge.status, 413);
  assert.equal(huge.error.message, 'Payload too large');

  const still = await sb.from('profiles').select('*').eq('id', id).single();
  assert.equal(still.error, null);
});

test('tokens of any shape are refused', async () => {
  const b64 = (text) => Buffer.from(text).toString('base64url');
  const claims = b64(JSON.stringify({ sub: randomUUID(), role: 'authenticated', exp: 4102444800 }));
  for (const header of ['{"alg":1}', '{"alg":null}', '{"alg":"none"}', '[]', 'not json']) {
    const token = `${b64(header)}.${claims}.${b64('signature')}`;
    const sb = computer({ accessToken: async () => token });
    const rest = await sb.from('profiles').select('*');
    assert.equal(rest.status, 401, header);
    assert.equal(rest.error.code, 'PGRST301', header);
    const user = await computer().auth.getUser(token);
    assert.equal(user.error.status, 403, header);
    assert.equal(user.error.code, 'bad_jwt', header);
  }
});
