// AudioNode for the audio script: connections, disconnections and the channel rules of every node, and
// the nodes that only route: AudioDestinationNode, ChannelSplitterNode and ChannelMergerNode; beside them
// what the other node classes build on (addParams, applyOptions, checkContext). A node is a native id in
// its context's graph; the classes only check arguments as the standard does and name the native calls.
// Nodes the script drops are released (the graph keeps them while they sound). audioNodeClasses runs
// once, from the audio script's makeClasses.
return audioNodeClasses;

function audioNodeClasses(shared) {
    const { native, token, illegal, toUnsigned, noOptions, optionsOf, AudioParam, paramTarget } = shared;
    let nodeTarget;
    // The holdings are one number, context id × 2^32 + node id, so registering allocates nothing more.
    const idSpan = 4294967296;
    const nodeRegistry = new FinalizationRegistry(key => native.releaseNode(Math.floor(key / idSpan), key % idSpan));

    const channelModes = ['max', 'clamped-max', 'explicit'];
    const interpretations = ['speakers', 'discrete'];

    // What the standard fixes of a node's channels: {count, mode, interpretation} as defaults, and the
    // rules its setters keep.
    const defaultChannels = { count: 2, mode: 'max', interpretation: 'speakers' };
    // The panners and the compressor take at most 2 channels, never in 'max' mode.
    const stereoChannels = { count: 2, mode: 'clamped-max', interpretation: 'speakers', maxCount: 2,
                             noMax: true };

    class AudioNode extends EventTarget {
        #context;
        #contextId;
        #id;
        #inputs;
        #outputs;
        #count;
        #mode;
        #interpretation;
        #rules;

        constructor(key, context, type, nativeOptions, shape) {
            if (key !== token)
                throw illegal();
            super();
            const contextId = shared.contextIdOf(context);
            this.#context = context;
            this.#contextId = contextId;
            this.#inputs = shape.inputs;
            this.#outputs = shape.outputs;
            const channels = shape.channels || defaultChannels;
            this.#rules = channels;
            this.#count = channels.count;
            this.#mode = channels.mode;
            this.#interpretation = channels.interpretation;
            if (type === null) {
                this.#id = shape.id;
                return;
            }
            this.#id = native.createNode(contextId, type, nativeOptions);
            if (channels !== defaultChannels)
                native.setChannels(contextId, this.#id, this.#count, this.#mode, this.#interpretation);
            nodeRegistry.register(this, contextId * idSpan + this.#id);
        }
        get context() {
            return this.#context;
        }
        get numberOfInputs() {
            return this.#inputs;
        }
        get numberOfOutputs() {
            return this.#outputs;
        }
        get channelCount() {
            return this.#count;
        }
        set channelCount(value) {
            const count = toUnsigned(value);
            const rules = this.#rules;
            if (count === 0 || count > (rules.maxCount || 32))
                throw new DOMException(`The channel count can't be ${count}`, 'NotSupportedError');
            if (rules.fixedCount !== undefined && count !== rules.fixedCount)
                throw new DOMException('The channel count of this node is fixed', 'InvalidStateError');
            this.#count = count;
            this.#sendChannels();
        }
        get channelCountMode() {
            return this.#mode;
        }
        set channelCountMode(mode) {
            if (!channelModes.includes(mode))
                return;
            const rules = this.#rules;
            if ((rules.noMax && mode === 'max') || (rules.fixedMode && mode !== rules.mode))
                throw new DOMException(`The channel count mode can't be ${mode}`,
                                       rules.noMax ? 'NotSupportedError' : 'InvalidStateError');
            this.#mode = mode;
            this.#sendChannels();
        }
        get channelInterpretation() {
            return this.#interpretation;
        }
        set channelInterpretation(interpretation) {
            if (!interpretations.includes(interpretation))
                return;
            if (this.#rules.fixedInterpretation && interpretation !== this.#rules.interpretation)
                throw new DOMException('The channel interpretation of this node is fixed', 'InvalidStateError');
            this.#interpretation = interpretation;
            this.#sendChannels();
        }
        connect(destination, output = 0, input = 0) {
            const outputIndex = this.#output(output);
            if (destination instanceof AudioParam) {
                const [context, owner, index] = paramTarget(destination);
                if (context !== this.#contextId)
                    throw new DOMException('The parameter belongs to another context', 'InvalidAccessError');
                native.connectParam(this.#contextId, this.#id, outputIndex, owner, index);
                return undefined;
            }
            if (!(destination instanceof AudioNode))
                throw new TypeError('The destination must be an AudioNode or an AudioParam');
            if (destination.#contextId !== this.#contextId)
                throw new DOMException('The node belongs to another context', 'InvalidAccessError');
            const inputIndex = toUnsigned(input);
            if (inputIndex >= destination.#inputs)
                throw new DOMException(`The input ${inputIndex} does not exist`, 'IndexSizeError');
            native.connect(this.#contextId, this.#id, outputIndex, destination.#id, inputIndex);
            return destination;
        }
        // disconnect(), disconnect(output), disconnect(destination[, output[, input]]).
        disconnect(destination, output, input) {
            if (arguments.length === 0) {
                native.disconnect(this.#contextId, this.#id);
                return;
            }
            if (typeof destination !== 'object' || destination === null) {
                native.disconnect(this.#contextId, this.#id, this.#output(destination));
                return;
            }
            const outputIndex = output === undefined ? -1 : this.#output(output);
            if (destination instanceof AudioParam) {
                const [context, owner, index] = paramTarget(destination);
                if (context === this.#contextId)
                    native.disconnectParam(this.#contextId, this.#id, outputIndex, owner, index);
                return;
            }
            if (!(destination instanceof AudioNode))
                throw new TypeError('The destination must be an AudioNode or an AudioParam');
            let inputIndex = -1;
            if (input !== undefined) {
                inputIndex = toUnsigned(input);
                if (inputIndex >= destination.#inputs)
                    throw new DOMException(`The input ${inputIndex} does not exist`, 'IndexSizeError');
            }
            if (destination.#contextId === this.#contextId)
                native.disconnect(this.#contextId, this.#id, outputIndex, destination.#id, inputIndex);
        }
        #output(output) {
            const index = toUnsigned(output);
            if (index >= this.#outputs)
                throw new DOMException(`The output ${index} does not exist`, 'IndexSizeError');
            return index;
        }
        #sendChannels() {
            native.setChannels(this.#contextId, this.#id, this.#count, this.#mode, this.#interpretation);
        }
        static {
            nodeTarget = node => [node.#contextId, node.#id];
        }
    }

    // The node's parameters, made from [default, min, max, rate, fixed rate] each, as read-only properties.
    const addParams = (node, list) => {
        const [context, id] = nodeTarget(node);
        const params = {};
        for (let index = 0; index < list.length; ++index)
            params[list[index][0]] = new AudioParam(token, context, id, index, list[index][1]);
        return params;
    };
    // Sets the options a node dictionary has: parameters' values, then its own properties.
    const applyOptions = (node, options, params, names) => {
        if (options === noOptions)
            return;
        for (const name of ['channelCount', 'channelCountMode', 'channelInterpretation'])
            if (options[name] !== undefined)
                node[name] = options[name];
        for (const name of Object.keys(params))
            if (options[name] !== undefined)
                params[name].value = options[name];
        for (const name of names)
            if (options[name] !== undefined)
                node[name] = options[name];
    };
    const single = { inputs: 1, outputs: 1 };
    const checkContext = context => {
        try {
            shared.contextIdOf(context);
        } catch {
            throw new TypeError('The context must be a BaseAudioContext');
        }
        return context;
    };

    class AudioDestinationNode extends AudioNode {
        #maxChannelCount;
        constructor(key, context, channelCount, maxChannelCount) {
            super(key, context, null, null, {
                inputs: 1, outputs: 0, id: 1,
                channels: { count: channelCount, mode: 'explicit', interpretation: 'speakers', maxCount: maxChannelCount },
            });
            this.#maxChannelCount = maxChannelCount;
        }
        get maxChannelCount() {
            return this.#maxChannelCount;
        }
    }
    const makeDestination = (context, channelCount, maxChannelCount) =>
        new AudioDestinationNode(token, context, channelCount, maxChannelCount);

    const channelCountOption = (given, name) => {
        const count = given[name] === undefined ? 6 : toUnsigned(given[name]);
        if (count < 1 || count > 32)
            throw new DOMException(`${name} must be between 1 and 32`, 'IndexSizeError');
        return count;
    };
    class ChannelSplitterNode extends AudioNode {
        constructor(context, options) {
            const given = optionsOf(options);
            checkContext(context);
            const outputs = channelCountOption(given, 'numberOfOutputs');
            super(token, context, 'ChannelSplitter', { numberOfOutputs: outputs }, {
                inputs: 1, outputs,
                channels: { count: outputs, mode: 'explicit', interpretation: 'discrete', fixedCount: outputs,
                            fixedMode: true, fixedInterpretation: true },
            });
            applyOptions(this, given, {}, []);
        }
    }

    class ChannelMergerNode extends AudioNode {
        constructor(context, options) {
            const given = optionsOf(options);
            checkContext(context);
            const inputs = channelCountOption(given, 'numberOfInputs');
            super(token, context, 'ChannelMerger', { numberOfInputs: inputs }, {
                inputs, outputs: 1,
                channels: { count: 1, mode: 'explicit', interpretation: 'speakers', fixedCount: 1, fixedMode: true },
            });
            applyOptions(this, given, {}, []);
        }
    }

    return { AudioNode, AudioDestinationNode, ChannelSplitterNode, ChannelMergerNode, nodeTarget, addParams,
             applyOptions, single, stereoChannels, checkContext, makeDestination };
}
