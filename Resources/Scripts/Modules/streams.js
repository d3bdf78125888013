// The stream globals of the Network prelude, named by internal.streamNames: the polyfill's code runs
// when a widget first touches one of them.
internal.defineLazyGlobals(internal.streamNames, () => internal.streams);
