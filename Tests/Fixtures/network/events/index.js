// Event and EventTarget as the DOM has them: fields, own keys, listener options, listener objects, class
// names, and AbortSignal's statics.
const log = (...args) => console.log(...args);
const fields = event => ['type', 'eventPhase', 'bubbles', 'cancelable', 'composed', 'isTrusted', 'defaultPrevented']
    .map(name => `${name}=${event[name]}`).join(' ');

const plain = new Event('ping', {bubbles: true, cancelable: true});
log('fields', fields(plain), typeof plain.timeStamp, plain.target, plain.currentTarget);
log('keys', JSON.stringify(Object.keys(plain)), JSON.stringify(plain), 'type' in plain,
    Object.prototype.hasOwnProperty.call(plain, 'type'));

const target = new EventTarget();
target.addEventListener('ping', event => {
    log('during', event.eventPhase, event.target === target, event.currentTarget === target, event.composedPath().length);
    event.preventDefault();
});
log('dispatch', target.dispatchEvent(plain), plain.defaultPrevented, 'after', plain.eventPhase,
    plain.target === target, plain.currentTarget);

// once, passive, a listener object's handleEvent, and the same listener added twice.
const calls = [];
const listener = {
    name: 'object',
    handleEvent(event) {
        calls.push(`${this.name}:${event.type}`);
    },
};
target.addEventListener('tick', () => calls.push('once'), {once: true});
target.addEventListener('tick', listener);
target.addEventListener('tick', listener);
target.addEventListener('tick', event => {
    event.preventDefault();
    calls.push(`passive:${event.defaultPrevented}`);
}, {passive: true});
target.dispatchEvent(new Event('tick', {cancelable: true}));
target.dispatchEvent(new Event('tick', {cancelable: true}));
log('options', calls.join(' '));

// A listener added with a signal runs until the signal aborts; one added with an aborted signal never.
const controller = new AbortController();
const heard = [];
target.addEventListener('tock', () => heard.push('signal'), {signal: controller.signal});
target.addEventListener('tock', () => heard.push('aborted'), {signal: AbortSignal.abort()});
target.dispatchEvent(new Event('tock'));
controller.abort();
target.dispatchEvent(new Event('tock'));
log('signal', heard.join(' '));

// stopImmediatePropagation stops the listeners after it, and the handler.
const stopper = new EventTarget();
stopper.addEventListener('x', event => event.stopImmediatePropagation());
stopper.addEventListener('x', () => log('not reached'));
log('stopped', stopper.dispatchEvent(new Event('x')));
try {
    target.dispatchEvent({type: 'ping'});
} catch (error) {
    log('not an event', error.name);
}

// Class names, as Object.prototype.toString and the events' own subclasses give them.
log('names', [new Event('a'), new EventTarget(), new CloseEvent('close'), new MessageEvent('message'),
              new ProgressEvent('progress'), new AbortController(), AbortSignal.abort()]
    .map(value => Object.prototype.toString.call(value)).join(' '));
const close = new CloseEvent('close', {code: 1005, reason: 'bye', wasClean: true});
log('close', close.code, close.reason, close.wasClean, close instanceof Event, JSON.stringify(Object.keys(close)));
log('message', new MessageEvent('message', {data: 7}).data, JSON.stringify(new MessageEvent('message', {data: 7})));

// AbortSignal.any follows the first of its signals to abort, with its reason; timeout aborts later.
const first = new AbortController();
const second = new AbortController();
const either = AbortSignal.any([first.signal, second.signal]);
either.onabort = event => log('any aborted', either.reason, event.isTrusted);
log('any', either.aborted, AbortSignal.any([first.signal, AbortSignal.abort('early')]).reason);
second.abort('second');
first.abort('first');
log('any reason', either.reason);
const timed = AbortSignal.any([AbortSignal.timeout(5), new AbortController().signal]);
timed.addEventListener('abort', () => log('timeout', timed.reason.name));
