// The user's volume and mute as the launch gave them.
const say = text => console.log(text);
const settings = Velto.audioSettings;
say(`${Object.prototype.toString.call(settings)} muted ${settings.muted}, volume ${settings.volume}`);
say(`the same object: ${settings === Velto.audioSettings}`);
settings.onchange = ({ muted, volume }) => say(`change ${muted} ${volume}`);
say(`onchange ${typeof settings.onchange}`);
settings.offchange();
say(`after offchange ${settings.onchange}`);
