// Freezes the built-in object prototype before any page script runs, where the settings ask for
// it: no page can then add to or change what every object inherits.
Object.freeze(Object.prototype);
