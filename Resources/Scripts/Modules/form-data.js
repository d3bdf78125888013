// FormData: an ordered list of entries whose values are strings or Files. Beside it, the body forms
// that fetch and XMLHttpRequest use: a writer of multipart/form-data with a random boundary, and a
// reader of multipart/form-data and application/x-www-form-urlencoded bodies for formData().
{
    // The class and the body forms, made at the first touch of the global or the body forms.
    internal.formData = internal.deferred('form-data');
    internal.defineLazyGlobals(['FormData'], internal.formData);
}
